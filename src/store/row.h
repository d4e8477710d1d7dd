#pragma once
// Reading the current row of a stepped query by column name, as Jet fields are read:
// names compare without case, NULL reads as 0, false or empty text, Yes/No is true when non-zero.
// A name the row does not have throws StoreError.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/rows.h"

namespace gw::store {

// 0-based index of the column, or -1.
int FindColumn(const Rows& row, std::string_view name);
bool HasColumn(const Rows& row, std::string_view name);

bool IsNull(const Rows& row, std::string_view name);
int ReadInt(const Rows& row, std::string_view name);
std::int64_t ReadInt64(const Rows& row, std::string_view name);
double ReadDouble(const Rows& row, std::string_view name);
bool ReadBool(const Rows& row, std::string_view name);
std::string ReadText(const Rows& row, std::string_view name);
// For the columns whose NULL has a meaning of its own (a default other than 0).
std::optional<int> ReadOptionalInt(const Rows& row, std::string_view name);

}  // namespace gw::store
