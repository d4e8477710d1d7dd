#pragma once
// The intermediate rule window's tab "水印设置": whether downloaded pictures get a mark, the mark
// picture, its place on a three by three square, its opacity and the least picture size, with a
// preview of the mark stamped on a chessboard by the same routine the engine uses.
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace gw::ui {

class FieldBinder;
class ItemEditorFrame;

class WatermarkTab : public QWidget {
    Q_OBJECT
public:
    WatermarkTab(FieldBinder& binder, ItemEditorFrame& frame, QWidget* parent = nullptr);

    // The picture dialog, replaceable by tests: the chosen path, or empty when cancelled.
    using MarkChooserFunction = std::function<QString(QWidget* parent)>;
    static void SetMarkChooser(MarkChooserFunction chooser);

    // "浏览..": a chosen picture becomes the mark, at full opacity.
    void ChooseMark();
    // Stamps the mark of the shown settings on the sample picture; an unreadable mark shows nothing.
    void RefreshPreview();
    QLabel* Preview() const { return preview_; }

private:
    void ShowRule();
    void OnPosition(int position);
    int Position() const;

    ItemEditorFrame& frame_;
    QLineEdit* mark_ = nullptr;
    std::array<QRadioButton*, 9> positions_{};
    QSlider* alpha_ = nullptr;
    QLabel* preview_ = nullptr;
    bool loading_ = false;
};

}  // namespace gw::ui
