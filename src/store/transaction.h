#pragma once
// One transaction on the store's connection: begun when made, kept by Commit(), rolled back when
// left without it (a failure thrown in between included).
#include "store/connection.h"

namespace gw::store {

class Transaction {
public:
    explicit Transaction(Connection& db, BeginMode mode = BeginMode::deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws StoreError when the database refuses; the transaction is then rolled back at the end.
    void Commit();

private:
    Connection& db_;
    bool open_ = true;
};

}  // namespace gw::store
