#include "big_list.h"

#include <SQLiteCpp/Transaction.h>

#include <stdexcept>

#include "store/schema.h"

namespace gw::bench {

BigListFolder::BigListFolder(int rows, const std::function<ListRowSample(int)>& row) {
    std::string error;
    if (!store::CreateDatabase(folder_.path(), error)) throw std::runtime_error(error);
    db_ = std::make_unique<store::Connection>(folder_.path());
    SQLite::Transaction transaction(db_->Database());
    SQLite::Statement insert(db_->Database(),
                             "insert into list(planid,cid,listlink,title,link,litpic,paras,chkflag,actionflag,"
                             "posttime,postflag,errflag) values(?,1,'http://news.example/list.html',?,?,'','',0,?,"
                             "'2026-12-01 08:00:00',?,0)");
    for (int n = 0; n < rows; ++n) {
        const ListRowSample sample = row(n);
        insert.bind(1, sample.planid);
        insert.bind(2, sample.title);
        insert.bind(3, sample.link);
        insert.bind(4, sample.processed ? 1 : 0);
        insert.bind(5, sample.processed ? 1 : 0);
        insert.exec();
        insert.reset();
    }
    transaction.commit();
    db_->Database().exec("analyze");
}

}  // namespace gw::bench
