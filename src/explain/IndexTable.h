#pragma once
// One table of the address index, built in memory or used where a loaded prepared form holds
// it: readers see the same elements either way, so a start that loads the index neither copies
// its large tables nor touches memory of its own for them. For example
//   IndexTable<std::uint32_t> t;  t.push_back(7);  t[0] == 7;  t.size() == 1;

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "postal/PreparedBytes.h"

namespace sorano {

template <typename T>
class IndexTable {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  IndexTable() = default;
  // Moved whole: a vector's elements stay where they are, and so does a loaded table.
  IndexTable(IndexTable&& other) noexcept { *this = std::move(other); }
  IndexTable& operator=(IndexTable&& other) noexcept {
    Own_ = std::move(other.Own_);
    Backing_ = std::move(other.Backing_);
    Data_ = std::exchange(other.Data_, nullptr);
    Size_ = std::exchange(other.Size_, 0);
    other.Own_.clear();
    return *this;
  }
  IndexTable(const IndexTable&) = delete;
  IndexTable& operator=(const IndexTable&) = delete;

  // The elements, read alike whether built or loaded.
  std::size_t size() const { return Size_; }
  bool empty() const { return Size_ == 0; }
  const T* data() const { return Data_; }
  const T* begin() const { return Data_; }
  const T* end() const { return Data_ + Size_; }
  const T& operator[](std::size_t k) const { return Data_[k]; }
  // Element `k`, to change only while the table is built here, where the elements are this
  // object's own (a loaded table is only read).
  T& operator[](std::size_t k) { return const_cast<T&>(Data_[k]); }
  const T& back() const { return Data_[Size_ - 1]; }
  // The characters of a table of char, as a text.
  operator std::string_view() const
    requires std::is_same_v<T, char>
  {
    return std::string_view(Data_, Size_);
  }

  // Building, as a vector builds: each appends to (or replaces) the table's own elements.
  void reserve(std::size_t n) { Mutate([&] { Own_.reserve(n); }); }
  void clear() { Mutate([&] { Own_.clear(); }); }
  void resize(std::size_t n) { Mutate([&] { Own_.resize(n); }); }
  void assign(std::size_t n, const T& value) { Mutate([&] { Own_.assign(n, value); }); }
  void push_back(const T& value) { Mutate([&] { Own_.push_back(value); }); }
  T& emplace_back() {
    Mutate([&] { Own_.emplace_back(); });
    return Own_.back();
  }
  IndexTable& operator+=(std::string_view text)
    requires std::is_same_v<T, char>
  {
    Mutate([&] { Own_.insert(Own_.end(), text.begin(), text.end()); });
    return *this;
  }

  // Appends the count and the elements, starting at a multiple of eight bytes of `w`'s output.
  void Save(ByteWriter& w) const {
    w.U32(static_cast<std::uint32_t>(Size_));
    w.Align(8);
    w.Raw(Data_, Size_ * sizeof(T));
  }
  // Reads what Save wrote. With `backing`, which keeps the bytes `r` reads alive, the elements
  // are used where they lie when the machine can read them there; else they are copied. False
  // when the bytes run out.
  bool Load(ByteReader& r, const std::shared_ptr<const void>& backing) {
    const std::uint32_t n = r.U32();
    r.Align(8);
    const std::string_view bytes = r.Take(std::uint64_t{n} * sizeof(T));
    if (!r.Ok()) return false;
    if (backing && reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(T) == 0) {
      Own_.clear();
      Backing_ = backing;
      Data_ = reinterpret_cast<const T*>(bytes.data());
      Size_ = n;
      return true;
    }
    Mutate([&] {
      Own_.resize(n);
      if (n != 0) std::memcpy(Own_.data(), bytes.data(), bytes.size());
    });
    return true;
  }

 private:
  template <typename Change>
  void Mutate(Change&& change) {
    Backing_.reset();
    change();
    Data_ = Own_.data();
    Size_ = Own_.size();
  }

  std::vector<T> Own_;
  std::shared_ptr<const void> Backing_;  // keeps a loaded table's bytes
  const T* Data_ = nullptr;
  std::size_t Size_ = 0;
};

}  // namespace sorano
