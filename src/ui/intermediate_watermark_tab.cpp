/*
 * Builds the watermark tab: an enable check, a read-only mark path, nine position buttons, an
 * opacity slider, two minimum size ratios and a preview. The check, path and ratios are bound
 * through the FieldBinder. Position and opacity are written by hand with the frame's SetField and
 * PostRow. ShowRule runs on each currentItemChanged and loads position and opacity while loading_
 * is set, so the slider's own signal writes nothing back. Each change of mark, position or opacity
 * redraws the preview by stamping the mark on a temporary chessboard picture with
 * platform::StampWatermark and reading the result back.
 */
#include "ui/intermediate_watermark_tab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <variant>

#include "platform/watermark.h"
#include "ui/field_binder.h"
#include "ui/item_editor_frame.h"
#include "ui/plan_form.h"
#include "ui/rule_form.h"

namespace gw::ui {
namespace {

// The preview label's minimum size, and also the smallest size of the sample picture.
constexpr int kPreviewWidth = 320;
constexpr int kPreviewHeight = 240;
constexpr int kSquare = 16;

// Fills 16-pixel squares and alternates them by the parity of (x + y) / 16. For example, at x=16,
// y=0 the parity is 1, giving grey; at x=16, y=16 it is 2, giving white. Squares at the right and
// bottom edges are clipped to the image.
QImage Chessboard(int width, int height) {
    QImage board(width, height, QImage::Format_RGB32);
    QPainter painter(&board);
    for (int y = 0; y < height; y += kSquare)
        for (int x = 0; x < width; x += kSquare)
            painter.fillRect(x, y, kSquare, kSquare, ((x + y) / kSquare) % 2 ? QColor(204, 204, 204) : Qt::white);
    return board;
}

// The sample picture with the mark stamped on it; null when the mark cannot be read.
QImage StampedSample(const QString& mark, int position, int opacity) {
    // The path is also checked for emptiness, so no preview is attempted without a mark.
    const QImage mark_image(mark);
    if (mark.isEmpty() || mark_image.isNull()) return {};
    // Room around the mark, so that its place on the picture shows.
    const int width = std::max(kPreviewWidth, mark_image.width() * 2);
    // For example, a 200x50 mark gives a sample of max(320, 400) by max(240, 100), that is
    // 400x240.
    const int height = std::max(kPreviewHeight, mark_image.height() * 2);
    // The temporary folder and the sample in it are removed when folder goes out of scope at any
    // return.
    QTemporaryDir folder;
    if (!folder.isValid()) return {};
    const QString sample = folder.filePath("sample.png");
    if (!Chessboard(width, height).save(sample, "PNG")) return {};
    platform::WatermarkSettings settings;
    settings.mark = mark.toStdString();
    settings.position = position;
    settings.opacity = opacity;
    // The preview passes zero minimums instead of the rule's ratios.
    settings.min_width = 0;
    settings.min_height = 0;
    // Any result other than stamped leaves the preview empty.
    if (platform::StampWatermark(sample.toStdString(), settings) != platform::WatermarkResult::stamped) return {};
    // The stamped file is loaded here, while the folder still exists.
    return QImage(sample);
}

// Holds the chooser that SetMarkChooser sets, shared by all tabs; while it is empty, ChooseMark
// opens a QFileDialog.
WatermarkTab::MarkChooserFunction& MarkChooser() {
    static WatermarkTab::MarkChooserFunction chooser;
    return chooser;
}

}  // namespace

void WatermarkTab::SetMarkChooser(MarkChooserFunction chooser) { MarkChooser() = std::move(chooser); }

WatermarkTab::WatermarkTab(FieldBinder& binder, ItemEditorFrame& frame, QWidget* parent)
    : QWidget(parent), frame_(frame) {
    setObjectName("Tab_watermark");
    // The enable check is bound to the column "imgmark".
    QCheckBox* use = AddCheck(binder, this, "DBimgmark", "启用图片水印", "imgmark", {});
    mark_ = TextField(binder, this, "DBimgmarkfilename", "imgmarkfilename");
    mark_->setMaxLength(200);
    // The path is set only by the button.
    mark_->setReadOnly(true);
    auto* browse = new QPushButton("浏览..", this);
    browse->setObjectName("Btn_imgbrowse");
    browse->setAutoDefault(false);
    auto* file_row = new QHBoxLayout;
    auto* file_label = new QLabel("水印标志图片", this);
    file_label->setBuddy(mark_);
    file_row->addWidget(file_label);
    file_row->addWidget(mark_, 1);
    file_row->addWidget(browse);

    auto* place = new QGroupBox("水印图片标志显示位置", this);
    auto* place_grid = new QGridLayout(place);
    // Captions are in row order, three per row, to match the grid cell i / 3, i % 3.
    static constexpr const char* kPlaces[] = {"左上", "正上", "右上", "左中", "正中", "右中", "左下", "正下", "右下"};
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 9; ++i) {
        positions_[i] = new QRadioButton(kPlaces[i], place);
        positions_[i]->setObjectName(i == 8 ? QString("RBWZ9") : QString("RBwz%1").arg(i + 1));
        // The button id i + 1 is what idClicked passes to OnPosition and what is stored as
        // "imgwz". For example, "正中" at index 4 has id 5.
        group->addButton(positions_[i], i + 1);
        place_grid->addWidget(positions_[i], i / 3, i % 3);
    }

    auto* opacity = new QGroupBox("透明度", this);
    auto* opacity_row = new QHBoxLayout(opacity);
    alpha_ = new QSlider(Qt::Horizontal, opacity);
    alpha_->setObjectName("Alphabar");
    // The slider covers 0 to 255 and is written to "imgalpha"; the end labels are "100" on the
    // left and "0" on the right.
    alpha_->setRange(0, 255);
    opacity_row->addWidget(new QLabel("100", opacity));
    opacity_row->addWidget(alpha_, 1);
    opacity_row->addWidget(new QLabel("0", opacity));

    auto* least = new QGroupBox("加水印图片最小尺寸设定:", this);
    auto* least_grid = new QGridLayout(least);
    int row = 0;
    // Two ratio boxes, bound as decimals to "logow" and "logoh". Each takes 0.1 to 100 in steps of
    // 0.1 with one decimal shown.
    for (const auto& [caption, column] : {std::pair{"与标志的宽度比:", "logow"}, std::pair{"与标志的高度比:", "logoh"}}) {
        auto* ratio = new QDoubleSpinBox(least);
        ratio->setObjectName(column);
        ratio->setRange(0.1, 100);
        ratio->setDecimals(1);
        ratio->setSingleStep(0.1);
        binder.BindDecimal(ratio, column);
        AddRow(least_grid, row++, caption, ratio);
    }
    least_grid->setColumnStretch(2, 1);

    auto* view_box = new QGroupBox("图片预览", this);
    auto* view_layout = new QVBoxLayout(view_box);
    preview_ = new QLabel(view_box);
    preview_->setObjectName("ImgView");
    preview_->setMinimumSize(kPreviewWidth, kPreviewHeight);
    preview_->setAlignment(Qt::AlignCenter);
    view_layout->addWidget(preview_);

    auto* left = new QVBoxLayout;
    left->addWidget(use);
    left->addLayout(file_row);
    left->addWidget(place);
    left->addWidget(opacity);
    left->addWidget(least);
    left->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(view_box, 1);

    // ShowRule runs each time the frame changes its current item, including a change to no item
    // (id 0).
    connect(&frame, &ItemEditorFrame::currentItemChanged, this, &WatermarkTab::ShowRule);
    connect(group, &QButtonGroup::idClicked, this, &WatermarkTab::OnPosition);
    connect(browse, &QPushButton::clicked, this, &WatermarkTab::ChooseMark);
    // Skipped while ShowRule sets the value. Otherwise the opacity is only queued and the preview
    // redrawn; the row is posted when the slider is released.
    connect(alpha_, &QSlider::valueChanged, this, [this](int value) {
        if (loading_) return;
        frame_.SetField("imgalpha", static_cast<std::int64_t>(value));
        RefreshPreview();
    });
    connect(alpha_, &QSlider::sliderReleased, this, [this] { frame_.PostRow(); });
}

// Loads the buttons and slider from the current row, or from pending changes, which Field returns
// first. Setting a button checked does not emit idClicked, so nothing is written back. The preview
// is refreshed only after loading_ is cleared.
void WatermarkTab::ShowRule() {
    loading_ = true;
    const bool current = frame_.CurrentItemId() != 0;
    const std::int64_t position = FieldNumber(frame_.Field("imgwz"), 5);
    // A missing or out-of-range position falls back to the centre. For example, a stored 0 or 12
    // checks index 4, the value 5.
    positions_[position >= 1 && position <= 9 ? position - 1 : 4]->setChecked(true);
    // A missing opacity reads as 0, and stored values are clamped; for example, 300 shows as 255.
    alpha_->setValue(static_cast<int>(std::clamp<std::int64_t>(FieldNumber(frame_.Field("imgalpha"), 0), 0, 255)));
    // Without a current item, position and opacity cannot be changed.
    for (QRadioButton* button : positions_) button->setEnabled(current);
    alpha_->setEnabled(current);
    loading_ = false;
    RefreshPreview();
}

// Returns the 1-based id of the checked button, or 5 (centre) when none is checked.
int WatermarkTab::Position() const {
    for (int i = 0; i < 9; ++i)
        if (positions_[i]->isChecked()) return i + 1;
    return 5;
}

// Unlike opacity, a position click is posted to the store at once.
void WatermarkTab::OnPosition(int position) {
    if (frame_.CurrentItemId() == 0) return;
    frame_.SetField("imgwz", static_cast<std::int64_t>(position));
    frame_.PostRow();
    RefreshPreview();
}

// The path field is read-only, so this is the only way its text changes. The new path and an
// opacity of 255 are queued but not posted. If the slider was below 255, its handler also queues
// "imgalpha" and refreshes the preview.
void WatermarkTab::ChooseMark() {
    if (frame_.CurrentItemId() == 0) return;
    const QString path = MarkChooser() ? MarkChooser()(this)
                                       : QFileDialog::getOpenFileName(this, "水印标志图片", QDir::homePath(),
                                                                      "图片 (*.png *.jpg *.jpeg *.gif *.bmp);;所有文件 (*)");
    // A cancelled dialog leaves the mark as it was.
    if (path.isEmpty()) return;
    mark_->setText(path);
    frame_.SetField("imgmarkfilename", path.toStdString());
    alpha_->setValue(255);
    RefreshPreview();
}

// The stamped sample is scaled into the label's current size with its aspect ratio kept; a null
// result clears the label.
void WatermarkTab::RefreshPreview() {
    const QImage stamped = StampedSample(mark_->text(), Position(), alpha_->value());
    if (stamped.isNull()) {
        preview_->clear();
        return;
    }
    preview_->setPixmap(QPixmap::fromImage(stamped).scaled(preview_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace gw::ui
