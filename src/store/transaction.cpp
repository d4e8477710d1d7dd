#include "store/transaction.h"

namespace gw::store {

Transaction::Transaction(Connection& db, BeginMode mode) : db_(db) { db_.Begin(mode); }

Transaction::~Transaction() {
    if (!open_) return;
    try {
        db_.Rollback();
    } catch (const std::exception&) {
        // The database ends a transaction it could not keep by itself (a lost connection, a
        // failed commit it already undid); nothing is left to undo and a destructor must not throw.
    }
}

void Transaction::Commit() {
    db_.Commit();
    open_ = false;
}

}  // namespace gw::store
