#pragma once
// The plan editor's tab "文件": what happens to the downloaded files and where they go.
#include <QWidget>

#include <functional>

class QLineEdit;

namespace gw::ui {

class FieldBinder;

class PlanFilesTab : public QWidget {
    Q_OBJECT
public:
    explicit PlanFilesTab(FieldBinder& binder, QWidget* parent = nullptr);

    // The folder dialog behind "浏览.."; tests put a chooser in its place.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& start)>;
    void SetFolderChooser(FolderChooser chooser) { choose_folder_ = std::move(chooser); }

private:
    void OnBrowse();

    FieldBinder& binder_;
    QLineEdit* filepath_ = nullptr;
    FolderChooser choose_folder_;
};

}  // namespace gw::ui
