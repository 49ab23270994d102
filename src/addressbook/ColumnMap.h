#pragma once
// The assignment of address-book columns to the seven roles of a record.

#include <array>

namespace sorano {

// The roles, in the order the result line and the column choices use.
enum class Role { Name, Name2, PostalCode, Address1, Address2, Address3, Address4 };

// The number of roles: the size of every per-role table.
inline constexpr int RoleCount = 7;

// One column number per role: 0 means no column, k >= 1 the k-th field of a book line.
struct ColumnMap {
  // Indexed by the role's number (Role::Name is 0).
  std::array<int, RoleCount> Columns{};

  // The column number of `role`, to read or to set.
  int& operator[](Role role) { return Columns[static_cast<int>(role)]; }
  // The column number of `role`.
  int operator[](Role role) const { return Columns[static_cast<int>(role)]; }
};

}  // namespace sorano
