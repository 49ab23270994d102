#pragma once
// The assignment of address-book columns to the seven roles of a record.

#include <array>

namespace sorano {

// The roles, in the order the result line and the column choices use.
enum class Role { Name, Name2, PostalCode, Address1, Address2, Address3, Address4 };

inline constexpr int RoleCount = 7;

// One column number per role: 0 means no column, k >= 1 the k-th field of a book line.
struct ColumnMap {
  std::array<int, RoleCount> Columns{};

  int& operator[](Role role) { return Columns[static_cast<int>(role)]; }
  int operator[](Role role) const { return Columns[static_cast<int>(role)]; }
};

}  // namespace sorano
