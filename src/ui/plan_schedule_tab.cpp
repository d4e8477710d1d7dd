/*
 * Shows and edits the plan's autotime window, which has three parts: an enabling tick bound to
 * istime, start and end times in HH:mm, and seven weekday ticks. ShowSchedule fills the controls
 * from the current row whenever the frame's current item changes. Edits to the times or days only
 * mark the frame changed; SaveSchedule, called by PlanEditor on Apply and OK, writes the
 * serialized window back. The time and day controls are enabled only while istime is both enabled
 * and ticked.
 */
#include "ui/plan_schedule_tab.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <variant>

#include "store/schedule.h"
#include "ui/field_binder.h"
#include "ui/item_editor_frame.h"
#include "ui/plan_form.h"

namespace gw::ui {
namespace {

constexpr const char* kTimeFormat = "HH:mm";

// Tries H:mm and then H:mm:ss, and a text that neither format parses shows the current time.
// Example: "8:00" is shown as 08:00, and "08:00:30" parses on the second try and is shown as
// 08:00.
void ShowTime(QTimeEdit* edit, const std::string& stored) {
    // A stored time may lack the leading zero (8:00).
    QTime time = QTime::fromString(QString::fromStdString(stored).trimmed(), "H:mm");
    if (!time.isValid()) time = QTime::fromString(QString::fromStdString(stored).trimmed(), "H:mm:ss");
    edit->setTime(time.isValid() ? time : QTime::currentTime());
}

}  // namespace

PlanScheduleTab::PlanScheduleTab(FieldBinder& binder, ItemEditorFrame& frame, QWidget* parent)
    : QWidget(parent), frame_(frame) {
    setObjectName("Tab_schedule");
    istime_ = AddCheck(binder, this, "istime", "启用方案定时", "istime", {});
    start_ = new QTimeEdit(this);
    start_->setObjectName("Timestart");
    end_ = new QTimeEdit(this);
    end_->setObjectName("Timeend");
    auto* times = new QGridLayout;
    int row = 0;
    // Both edits use HH:mm, the same format SaveSchedule writes.
    for (auto [label, edit] : {std::pair{"起始时间:", start_}, std::pair{"结束时间:", end_}}) {
        edit->setDisplayFormat(kTimeFormat);
        auto* caption = new QLabel(label, this);
        caption->setBuddy(edit);
        times->addWidget(caption, row, 0);
        times->addWidget(edit, row, 1);
        ++row;
    }
    times->setColumnStretch(2, 1);
    auto* week = new QGroupBox("执行日", this);
    auto* week_layout = new QGridLayout(week);
    // Index 0 is Sunday and the object names run from week1 to week7, so week1 is Sunday. day / 4
    // and day % 4 put four days on the first row and three on the second.
    static constexpr const char* kDays[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    for (int day = 0; day < 7; ++day) {
        days_[day] = new QCheckBox(kDays[day], week);
        days_[day]->setObjectName(QString("week%1").arg(day + 1));
        week_layout->addWidget(days_[day], day / 4, day % 4);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(istime_);
    layout->addLayout(times);
    layout->addWidget(week);
    layout->addStretch(1);

    connect(istime_, &QCheckBox::toggled, this, &PlanScheduleTab::EnableControls);
    connect(&frame, &ItemEditorFrame::currentItemChanged, this, &PlanScheduleTab::ShowSchedule);
    // The window is stored when the schedule is saved; an edit only enables Apply.
    connect(start_, &QTimeEdit::timeChanged, &frame, [this] { if (istime_->isEnabled()) frame_.MarkChanged(); });
    connect(end_, &QTimeEdit::timeChanged, &frame, [this] { if (istime_->isEnabled()) frame_.MarkChanged(); });
    // Day ticks use clicked rather than toggled, so the setChecked calls in ShowSchedule do not
    // mark the frame changed.
    for (QCheckBox* day : days_) connect(day, &QCheckBox::clicked, &frame, [this] { frame_.MarkChanged(); });
}

void PlanScheduleTab::ShowSchedule() {
    // Blocking the time edits keeps setTime from marking the frame changed while a row is only
    // being shown.
    const QSignalBlocker quiet_start(start_);
    const QSignalBlocker quiet_end(end_);
    const store::FieldValue value = frame_.Field("autotime");
    const auto* text = std::get_if<std::string>(&value);
    // Empty or non-text autotime, or text that ReadAutoTime rejects, gives no schedule.
    const std::optional<store::PlanSchedule> schedule =
        text && !text->empty() ? store::ReadAutoTime(*text) : std::nullopt;
    if (schedule) {
        ShowTime(start_, schedule->start);
        ShowTime(end_, schedule->end);
    } else {
        start_->setTime(QTime::currentTime());
        end_->setTime(QTime::currentTime());
    }
    // Without a stored schedule, every day is ticked.
    for (int day = 0; day < 7; ++day) days_[day]->setChecked(schedule ? schedule->weekdays[day] : true);
    EnableControls();
}

void PlanScheduleTab::EnableControls() {
    // A disabled istime disables the window controls too, even when it is ticked.
    const bool on = istime_->isEnabled() && istime_->isChecked();
    start_->setEnabled(on);
    end_->setEnabled(on);
    for (QCheckBox* day : days_) day->setEnabled(on);
}

void PlanScheduleTab::SaveSchedule() {
    // Nothing is written without a plan or with istime unticked, so such a plan keeps its old
    // autotime.
    if (frame_.CurrentItemId() == 0 || !istime_->isChecked()) return;
    store::PlanSchedule schedule;
    schedule.start = start_->time().toString(kTimeFormat).toStdString();
    schedule.end = end_->time().toString(kTimeFormat).toStdString();
    for (int day = 0; day < 7; ++day) schedule.weekdays[day] = days_[day]->isChecked();
    const std::string stored = store::WriteAutoTime(schedule);
    const store::FieldValue old = frame_.Field("autotime");
    // The same text is not written again. The comparison is on the exact serialized text, so any
    // difference in form counts as a change.
    if (const auto* text = std::get_if<std::string>(&old); text && *text == stored) return;
    frame_.SetField("autotime", stored);
}

}  // namespace gw::ui
