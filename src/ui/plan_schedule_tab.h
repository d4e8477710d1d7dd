#pragma once
// The plan editor's tab "定时": the plan's time window for automatic work (autotime), shown
// from the current row and written back by SaveSchedule.
#include <QWidget>

#include <array>

class QCheckBox;
class QTimeEdit;

namespace gw::ui {

class FieldBinder;
class ItemEditorFrame;

class PlanScheduleTab : public QWidget {
    Q_OBJECT
public:
    PlanScheduleTab(FieldBinder& binder, ItemEditorFrame& frame, QWidget* parent = nullptr);

    // From the current row: a stored window, or the current time and every day.
    void ShowSchedule();
    // With istime ticked, autotime takes the shown window; otherwise it stays as it is.
    void SaveSchedule();

private:
    void EnableControls();

    ItemEditorFrame& frame_;
    QCheckBox* istime_ = nullptr;
    QTimeEdit* start_ = nullptr;
    QTimeEdit* end_ = nullptr;
    std::array<QCheckBox*, 7> days_{};
};

}  // namespace gw::ui
