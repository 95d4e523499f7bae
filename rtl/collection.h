/*
 * Keeps a list of heap-allocated items, each held by a unique_ptr in a vector, so a reference to
 * an item stays valid while other items are added, inserted or deleted. Access by index goes
 * through one bounds check that throws EListError, while iteration hands out plain references and
 * hides the pointers. Copying allocates new items from the source's items, and moving hands over
 * the pointers themselves.
 */
#pragma once
// TCollectionOf<T>: an owning list of items with the runtime collection's operations.
// Items are copied deeply by the copy constructor and CopyFrom (the runtime's Assign).
#include <memory>
#include <utility>
#include <vector>

#include "rtl/exception.h"
#include "rtl/format.h"

namespace rtl {

template <class T>
class TCollectionOf {
public:
  TCollectionOf() = default;
  TCollectionOf(const TCollectionOf& o) { CopyFrom(o); }
  TCollectionOf& operator=(const TCollectionOf& o) {
    if (this != &o) CopyFrom(o);
    return *this;
  }
  TCollectionOf(TCollectionOf&&) noexcept = default;
  TCollectionOf& operator=(TCollectionOf&&) noexcept = default;
  virtual ~TCollectionOf() = default;

  // Creates, appends and returns a new item.
  T& New() { items_.push_back(std::make_unique<T>()); return *items_.back(); }
  T& Add() { return New(); }
  // Takes ownership of the item. It must not be null, because indexing, iteration and CopyFrom
  // dereference the stored pointers without a test.
  T& Add(std::unique_ptr<T> item) { items_.push_back(std::move(item)); return *items_.back(); }
  // Creates a new item at `index` (0..Count).
  T& Insert(int index) {
    // An index equal to Count is accepted here and appends, which is why Check, whose upper limit
    // is Count - 1, is not used.
    if (index < 0 || index > Count()) RaiseIndex(index);
    auto it = items_.insert(items_.begin() + index, std::make_unique<T>());
    return **it;
  }
  void Delete(int index) { Check(index); items_.erase(items_.begin() + index); }
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }

  T& Items(int index) { Check(index); return *items_[static_cast<size_t>(index)]; }
  const T& Items(int index) const { Check(index); return *items_[static_cast<size_t>(index)]; }
  T& operator[](int index) { return Items(index); }
  const T& operator[](int index) const { return Items(index); }
  // On an empty list the index becomes -1, so the bounds check raises EListError.
  T& Last() { return Items(Count() - 1); }
  const T& Last() const { return Items(Count() - 1); }

  void CopyFrom(const TCollectionOf& o) {
    // The copies are gathered in a separate vector first, so if copying an item throws, this list
    // keeps its old contents.
    std::vector<std::unique_ptr<T>> copy;
    copy.reserve(o.items_.size());
    for (const auto& p : o.items_) copy.push_back(std::make_unique<T>(*p));
    items_ = std::move(copy);
  }

  // Iteration over the items (references).
  class iterator {
  public:
    using inner = typename std::vector<std::unique_ptr<T>>::iterator;
    // Wraps a vector iterator, so adding or deleting items can invalidate it even though the items
    // themselves do not move.
    explicit iterator(inner i) : i_(i) {}
    T& operator*() const { return **i_; }
    T* operator->() const { return i_->get(); }
    iterator& operator++() { ++i_; return *this; }
    bool operator!=(const iterator& o) const { return i_ != o.i_; }
    bool operator==(const iterator& o) const { return i_ == o.i_; }

  private:
    inner i_;
  };
  class const_iterator {
  public:
    using inner = typename std::vector<std::unique_ptr<T>>::const_iterator;
    explicit const_iterator(inner i) : i_(i) {}
    const T& operator*() const { return **i_; }
    const T* operator->() const { return i_->get(); }
    const_iterator& operator++() { ++i_; return *this; }
    bool operator!=(const const_iterator& o) const { return i_ != o.i_; }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

  private:
    inner i_;
  };
  iterator begin() { return iterator(items_.begin()); }
  iterator end() { return iterator(items_.end()); }
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }

private:
  void Check(int index) const {
    if (index < 0 || index >= Count()) RaiseIndex(index);
  }
  [[noreturn]] static void RaiseIndex(int index) {
    throw EListError(Format("Índice de lista fora dos limites (%d)", {index}));
  }
  std::vector<std::unique_ptr<T>> items_;
};

}  // namespace rtl
