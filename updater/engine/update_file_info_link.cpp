/*
 * Keeps heap copies of records in a singly linked list, with a tail pointer so that appending
 * needs no walk.
 */
#include "engine/update_file_info_link.h"

#include <utility>

CUpdateFileInfoLink::~CUpdateFileInfoLink() { Clear(); }

bool CUpdateFileInfoLink::Append(UpdateFileInfo record) {
  auto* node = new UpdateFileInfo(std::move(record));
  // The incoming record may carry a link to a node this list does not own.
  node->next = nullptr;
  if (head)
    tail_->next = node;
  else
    head = node;
  tail_ = node;
  return true;
}

bool CUpdateFileInfoLink::Clear() {
  while (head) {
    UpdateFileInfo* next = head->next;
    delete head;
    head = next;
  }
  tail_ = nullptr;
  return true;
}
