#pragma once
// A list view as the settings keep its sorting and column widths: the name of its form (the
// window it sits in) and its own object name.
#include "forms/controls/ListView.h"
#include "shell/clsSettings.h"

class ListViewState final : public IListViewState {
 public:
  explicit ListViewState(ListView& list) : list_(list) {}

  std::string ParentFormName() const override { return list_.window()->objectName().toStdString(); }
  std::string Name() const override { return list_.objectName().toStdString(); }
  bool Sorted() const override { return list_.Sorted(); }
  void Sorted(bool sorted) override { list_.setSorted(sorted); }
  int32_t SortKey() const override { return list_.SortKey(); }
  void SortKey(int32_t key) override { list_.setSortKey(key); }
  int32_t SortOrder() const override { return list_.SortOrder(); }
  void SortOrder(int32_t order) override { list_.setSortOrder(order); }
  int32_t ColumnCount() const override { return list_.ColumnHeaders().Count(); }
  int32_t ColumnWidth(int32_t column) const override { return list_.ColumnHeaders().Item(column).Width(); }
  void ColumnWidth(int32_t column, int32_t twips) override { list_.ColumnHeaders().Item(column).setWidth(twips); }

 private:
  ListView& list_;
};
