/*
 * Gives each editor test a new database in a temporary folder and routes the message service to a
 * recorder instead of a dialog. SetUp creates the schema before opening the connection, then
 * installs an answerer that keeps each text and caption and replies from answer_yes. TearDown
 * removes that answerer. The static helpers find controls, actions and tree nodes and fail the
 * test, without stopping it, when a lookup misses. Scalar, Text, Group and Item read or seed rows
 * through db.
 */
#pragma once
// A new database and the message service answered by the test, for the editor windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <optional>
#include <string>
#include <vector>

#include "store/connection.h"
#include "store/item_groups.h"
#include "store/schema.h"
#include "support/temp_folder.h"
#include "ui/item_editor_frame.h"
#include "ui/item_tree.h"
#include "ui/message_service.h"

namespace gw::ui {

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A failed ASSERT returns from SetUp at once, so db is never opened on a database that was
        // not created.
        ASSERT_TRUE(store::CreateDatabase(folder.path(), error)) << error;
        db.emplace(folder.path());
        SetMessageAnswerer([this](const MessageRequest& request) {
            messages.push_back(request.text.toStdString());
            captions.push_back(request.caption.toStdString());
            // answer_yes is read when each message arrives, so a test may change it just before
            // the action that asks.
            return MessageAnswer{answer_yes, {}};
        });
    }
    // The answerer captures this, so it is cleared before the fixture is destroyed.
    void TearDown() override { SetMessageAnswerer({}); }

    template <typename T = QWidget>
    static T* Control(QWidget& window, const char* name) {
        auto* control = window.findChild<T*>(name);
        // EXPECT, not ASSERT: a missing name is reported and the caller receives null.
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    static QAction* Action(QWidget& window, const QString& text) {
        for (QAction* action : window.findChildren<QAction*>())
            if (action->text() == text) return action;
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }
    static QTreeWidgetItem* Node(ItemEditorFrame& frame, const QString& text) {
        const auto found = frame.Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        // Exactly one match is expected, so duplicate texts fail here; value(0, nullptr) gives
        // null when nothing matched.
        EXPECT_EQ(found.size(), 1) << text.toStdString();
        return found.value(0, nullptr);
    }
    static void Select(ItemEditorFrame& frame, QTreeWidgetItem* node) {
        frame.Tree()->setCurrentItem(node);
        node->setSelected(true);
    }
    // Key by key, as a user types: the field's validator and length limit see each key.
    static void Type(QLineEdit* field, const QString& text) {
        for (const QChar c : text) {
            // The event carries only text and no key code, so the field inserts the character as
            // if typed.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
        }
    }
    template <typename T = std::int64_t>
    std::int64_t Scalar(const std::string& sql, const T& value = T(1)) {
        auto query = db->Query(sql, value);
        EXPECT_TRUE(query.Next()) << sql;
        return query.Int64(0);
    }
    std::string Text(const std::string& sql, std::int64_t id) {
        auto query = db->Query(sql, id);
        EXPECT_TRUE(query.Next()) << sql;
        return query.Text(0);
    }
    std::int64_t Group(store::ItemKind kind, const std::string& name) {
        db->Execute("insert into glist (g_name, g_type) values (?, ?)", name, store::InfoOf(kind).group_kind);
        return db->LastInsertId();
    }
    std::int64_t Item(store::ItemKind kind, const std::string& name, std::int64_t group_id) {
        // The table name comes from InfoOf(kind) and is concatenated, because only values are
        // bound as parameters.
        db->Execute(std::string("insert into ") + store::InfoOf(kind).table + " (name, g_id) values (?, ?)", name,
                    group_id);
        return db->LastInsertId();
    }

    // Declared before db, so the connection is destroyed before the folder it lives in.
    gwtest::TempFolder folder;
    std::optional<store::Connection> db;
    std::vector<std::string> messages;
    std::vector<std::string> captions;
    bool answer_yes = true;
};

}  // namespace gw::ui
