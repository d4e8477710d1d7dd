#include "ui/screenshot_tour.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "store/item_groups.h"
#include "ui/item_editor_frame.h"
#include "ui/item_editors.h"
#include "ui/rule_text_window.h"
#include "ui/screenshot_windows.h"
#include "store/rule_text.h"
#include "ui/item_tree.h"
#include "ui/parameter_value_editor.h"
#include "ui/work_window.h"

namespace gw::ui {
namespace {

// Time for layouts and late painting to settle between two pictures.
constexpr int kSettleMs = 300;

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The pane's control name, or that of the first named control on it.
QString PaneName(QTabWidget* tabs, int index) {
    QWidget* page = tabs->widget(index);
    QString name = page->objectName();
    for (QWidget* inner : page->findChildren<QWidget*>()) {
        if (!name.isEmpty()) break;
        name = inner->objectName();
    }
    return QString::number(index) + "-" + (name.isEmpty() ? QStringLiteral("pane") : name);
}

void SavePanes(WorkWindow& work, const QString& dir, const QString& prefix) {
    auto* tabs = work.findChild<QTabWidget*>("Pageinfo");
    if (!tabs) return;
    const int shown = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        Settle();
        SaveScreenshot(&work, dir, prefix + "-" + PaneName(tabs, i));
    }
    tabs->setCurrentIndex(shown);
}

// Ticks and selects the first plan, so that the manual buttons work on it.
void ChooseFirstPlan(WorkWindow& work) {
    auto* tree = work.findChild<QTreeWidget*>("CT_work");
    if (!tree || tree->topLevelItemCount() == 0 || tree->topLevelItem(0)->childCount() == 0) return;
    QTreeWidgetItem* plan = tree->topLevelItem(0)->child(0);
    tree->expandAll();
    plan->setCheckState(0, Qt::Checked);
    tree->setCurrentItem(plan);
}

void Click(WorkWindow& work, const char* name) {
    if (auto* button = work.findChild<QPushButton*>(name)) button->click();
}

// A tab that edits one entry of a list at a time shows its first entry.
void ShowFirstEntries(QWidget* tab) {
    for (QListWidget* list : tab->findChildren<QListWidget*>())
        if (list->count() > 0 && !list->currentItem() && list->isEnabled()) list->setCurrentRow(0);
    Settle();
}

// A tab with tabs of its own: one more picture per further inner tab, named after its control.
void SaveInnerTabs(QWidget& window, QWidget* tab, const QString& dir, const QString& name) {
    for (QTabWidget* inner : tab->findChildren<QTabWidget*>()) {
        for (int i = 1; i < inner->count(); ++i) {
            inner->setCurrentIndex(i);
            Settle();
            SaveScreenshot(&window, dir, name + "-" + inner->widget(i)->objectName().toLower());
        }
        inner->setCurrentIndex(0);
    }
}

// Pictures of an editor are named editor-<kind>-<tab>, of the transfer window ruletext-<mode>.
void SaveEditors(WorkWindow& work, const QString& dir) {
    const struct {
        store::ItemKind kind;
        const char* name;
    } kinds[] = {{store::ItemKind::plan, "editor-plan"},
                 {store::ItemKind::cj, "editor-cj"},
                 {store::ItemKind::key, "editor-key"},
                 {store::ItemKind::post, "editor-post"}};
    for (const auto& kind : kinds) {
        // Shown without its modal loop and dropped without its closing steps: the tour changes nothing.
        std::unique_ptr<ItemEditorFrame> frame = MakeItemEditor(&work, work.Database(), kind.kind);
        if (!frame->Load()) continue;
        frame->Tree()->expandAll();
        // The first item's settings, when the remembered one is not shown.
        if (!ItemTree::IsItemNode(frame->Tree()->SelectedNode()) && frame->Tree()->topLevelItemCount() > 0 &&
            frame->Tree()->topLevelItem(0)->childCount() > 0)
            frame->Tree()->SelectNode(frame->Tree()->topLevelItem(0)->child(0));
        frame->show();
        Settle();
        QTabWidget* tabs = frame->Tabs();
        if (tabs->count() == 0) {
            SaveScreenshot(frame.get(), dir, QString(kind.name) + "-tree");
            continue;
        }
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            Settle();
            QString tab = tabs->widget(i)->objectName().remove("Tab_").toLower();
            if (tab.isEmpty()) tab = QString::number(i);
            ShowFirstEntries(tabs->widget(i));
            SaveScreenshot(frame.get(), dir, QString(kind.name) + "-" + tab);
            SaveInnerTabs(*frame, tabs->widget(i), dir, QString(kind.name) + "-" + tab);
        }
    }
}

// One picture per mode of the transfer window, with the texts of the demo's first rules.
void SaveTransferWindows(WorkWindow& work, const QString& dir) {
    static constexpr const char* kModes[] = {"export-cleaning", "import-cleaning", "export-cj",     "import-cj",
                                             "export-key",      "import-key",      "export-post",   "import-post",
                                             "export-params",   "import-params"};
    const store::RuleKind kinds[] = {store::RuleKind::Collection, store::RuleKind::Intermediate,
                                     store::RuleKind::Publish};
    for (int mode = 1; mode <= 10; ++mode) {
        const auto transfer = static_cast<TransferMode>(mode);
        QString text;
        if (mode >= 3 && mode <= 8 && !IsImportMode(transfer)) {
            const store::RuleKind kind = kinds[(mode - 3) / 2];
            const std::int64_t first = store::FirstItemId(work.Database(), *store::KindFromKey(store::RuleKindKey(kind)));
            if (auto exported = store::ExportRuleText(work.Database(), kind, first)) text = QString::fromStdString(*exported);
        } else if (transfer == TransferMode::export_cleaning_group) {
            text = "<%~%>\r\n广告<%=%>\r\n<%~%>\r\n&nbsp;<%=%> \r\n<%~%>";
        } else if (transfer == TransferMode::export_parameter_values) {
            text = "title=<[标题]>\r\n<%~%>\r\ncontent=<[正文]>";
        }
        RuleTextWindow window(transfer, text, &work);
        if (mode >= 3 && mode <= 8 && !IsImportMode(transfer)) window.SetAccountsExport([text](bool) { return text; });
        window.show();
        Settle();
        SaveScreenshot(&window, dir, QString("ruletext-") + kModes[mode - 1]);
    }
}

// The publish rule's parameter value editor, with a template of the demo's kind.
void SaveParameterValueEditor(WorkWindow& work, const QString& dir) {
    ParameterValueEditor editor("<[标题]>（<[time=Y年M月D日]>）", &work);
    editor.show();
    Settle();
    SaveScreenshot(&editor, dir, "posteditor");
}

}  // namespace

bool SaveScreenshot(QWidget* widget, const QString& dir, const QString& name) {
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(name + ".png");
    if (!widget->grab().save(file, "PNG")) {
        std::fprintf(stderr, "screenshot not saved: %s\n", file.toLocal8Bit().constData());
        return false;
    }
    std::printf("%s\n", file.toLocal8Bit().constData());
    std::fflush(stdout);
    return true;
}

void StartScreenshotTour(WorkWindow& work, const QString& dir) {
    QPointer<WorkWindow> window(&work);
    // Each stage runs after the previous one has returned; a step pumps events while it works.
    auto stages = std::make_shared<std::vector<std::function<void()>>>();
    stages->push_back([window, dir] { SaveScreenshot(window, dir, "main"); });
    stages->push_back([window, dir] {
        ChooseFirstPlan(*window);
        Click(*window, "Btn_dol");
        SavePanes(*window, dir, "list");
    });
    stages->push_back([window, dir] {
        Click(*window, "btn_dof");
        SavePanes(*window, dir, "article");
    });
    stages->push_back([window, dir] { SaveEditors(*window, dir); });
    stages->push_back([window, dir] { SaveTransferWindows(*window, dir); });
    stages->push_back([window, dir] { SaveSettingsAndListWindows(*window, dir); });
    stages->push_back([window, dir] { SaveBrowserWindow(*window, dir); });
    stages->push_back([window, dir] { SaveStepTestWindows(*window, dir); });
    stages->push_back([window, dir] { SaveTagEditors(*window, dir); });
    stages->push_back([window, dir] { SaveParameterValueEditor(*window, dir); });
    stages->push_back([window, dir] { SaveUpdateWindow(*window, dir); });
    stages->push_back([window] { window->close(); });
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    // The pending timer holds the chain; the chain itself only looks at it.
    *next = [window, stages, chain = std::weak_ptr(next)](std::size_t index) {
        if (!window || index == stages->size()) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
        (*stages)[index]();
        if (auto self = chain.lock()) QTimer::singleShot(kSettleMs, qApp, [self, index] { (*self)(index + 1); });
    };
    QTimer::singleShot(kSettleMs, qApp, [next] { (*next)(0); });
}

}  // namespace gw::ui
