#pragma once
// The collection rule window's tab "数据分页": paged article content followed by logic (page
// addresses built from a number range) or by collection (page links cut out of the page), one
// inner tab each; subpageflag says which one is in use.
#include <QWidget>

#include "engine/step_test_fields.h"

class QCheckBox;
class QComboBox;
class QTabWidget;

namespace gw::ui {

class FieldBinder;
class ItemEditorFrame;

class CollectionPagingTab : public QWidget {
    Q_OBJECT
public:
    CollectionPagingTab(FieldBinder& binder, ItemEditorFrame& frame, QWidget* parent = nullptr);

    // The page drop-downs hold the rule's collection pages again, with the stored one chosen.
    void FillPages();
    // The inner tab of the mode not in use is disabled, all but its check box and help.
    void UpdateState();
    QTabWidget* InnerTabs() const { return inner_; }
    // The fields of both modes as the tab shows them, saved or not, for their step tests.
    void FillTest(engine::FieldTestInput& input) const;

private:
    FieldBinder& binder_;
    ItemEditorFrame& frame_;
    QTabWidget* inner_ = nullptr;
    QWidget* logic_ = nullptr;
    QWidget* collect_ = nullptr;
    QCheckBox* logic_flag_ = nullptr;
    QCheckBox* collect_flag_ = nullptr;
    QComboBox* logic_page_ = nullptr;
    QComboBox* collect_page_ = nullptr;
};

}  // namespace gw::ui
