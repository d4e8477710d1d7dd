#pragma once
// The article grid of the main window (D_list): the current plan's unprocessed articles.
#include <vector>

#include "engine/engine_models.h"

class QTableWidget;
class QUrl;

namespace gw::ui {

// Columns of the grid.
enum WorkColumn { kRowColumn, kTitleColumn, kPostColumn, kCheckColumn, kErrorColumn, kActionColumn, kLinkColumn };

// At most this many rows are shown; the engine works the articles in id order anyway.
inline constexpr std::size_t kWorkGridRows = 2000;

QTableWidget* NewWorkGrid();
void FillWorkGrid(QTableWidget* grid, const std::vector<engine::WorkRow>& rows);

// The article's address when it may be handed to the browser: http and https only.
bool IsBrowsableLink(const QUrl& url);

}  // namespace gw::ui
