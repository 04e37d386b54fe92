/*
 * Both lookups start at the table that the virtual GetMessageMap returns and follow the base links
 * until an entry matches or the root is passed.
 */
#include "message_map.h"

const MessageMap* CCmdTarget::GetMessageMap() const noexcept { return GetThisMessageMap(); }

const MessageMap* CCmdTarget::GetThisMessageMap() noexcept {
  // Only the terminator: the root matches nothing, and its null base ends the walk.
  static const MessageMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
  static const MessageMap map = {nullptr, entries};
  return &map;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, UINT code) noexcept {
  for (const MessageMap* map = GetMessageMap(); map != nullptr;
       map = map->base != nullptr ? map->base() : nullptr) {
    for (const MessageMapEntry* entry = map->entries; entry->message != 0; ++entry) {
      if (entry->message == WM_COMMAND && entry->code == code && entry->firstId <= id &&
          id <= entry->lastId) {
        // The handler's result is dropped; a matching entry alone makes the command count as
        // taken.
        entry->handler(*this, 0, 0);
        return TRUE;
      }
    }
  }
  return FALSE;
}

// Compares the message number alone, so WM_COMMAND would yield the first command entry whatever
// its ID.
const MessageMapEntry* CCmdTarget::FindMessageEntry(UINT message) const noexcept {
  for (const MessageMap* map = GetMessageMap(); map != nullptr;
       map = map->base != nullptr ? map->base() : nullptr) {
    for (const MessageMapEntry* entry = map->entries; entry->message != 0; ++entry) {
      if (entry->message == message) return entry;
    }
  }
  return nullptr;
}
