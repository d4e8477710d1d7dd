/*
 * Fills a fresh database in a temporary folder with generated rows of table list, all inserts
 * inside one transaction, and then runs analyze on the loaded table.
 */
#include "big_list.h"

#include <stdexcept>

#include "store/schema.h"
#include "store/transaction.h"

namespace gw::bench {

BigListFolder::BigListFolder(int rows, const std::function<ListRowSample(int)>& row) {
    std::string error;
    if (!store::CreateDatabase(folder_.path(), error)) throw std::runtime_error(error);
    db_ = std::make_unique<store::Connection>(folder_.path());
    store::Transaction transaction(*db_);
    for (int n = 0; n < rows; ++n) {
        const ListRowSample sample = row(n);
        // processed fills both actionflag and postflag; every other column is a fixed value shared
        // by all rows.
        db_->Execute("insert into list(planid,cid,listlink,title,link,litpic,paras,chkflag,actionflag,"
                     "posttime,postflag,errflag) values(?,1,'http://news.example/list.html',?,?,'','',0,?,"
                     "'2026-12-01 08:00:00',?,0)",
                     sample.planid, sample.title, sample.link, sample.processed, sample.processed);
    }
    transaction.Commit();
    db_->Execute("analyze");
}

}  // namespace gw::bench
