// Ring lists: intrusive circular doubly linked lists. Every engine list is
// one (run lists, member lists, connection lists, segment lists, free pools,
// scheduler buckets). A node on no list points to itself; a list head is a
// bare node. None of these operations allocates or fails, so both sides may
// use them on the lists they own.
#pragma once

#include <cstdint>

struct ZorvNode {
    ZorvNode* next;
    ZorvNode* prev;
};

inline void ZorvL_Init(ZorvNode* node) {
    node->next = node;
    node->prev = node;
}

inline void ZorvL_Link(ZorvNode* a, ZorvNode* b) {
    a->next = b;
    b->prev = a;
}

// With the head as position the node becomes the last of the list.
inline void ZorvL_InsertBefore(ZorvNode* position, ZorvNode* node) {
    ZorvNode* before = position->prev;
    ZorvL_Link(node, position);
    ZorvL_Link(before, node);
}

inline void ZorvL_InsertAfter(ZorvNode* position, ZorvNode* node) {
    ZorvL_Link(node, position->next);
    ZorvL_Link(position, node);
}

// Removing a self-linked node changes nothing.
inline void ZorvL_Remove(ZorvNode* node) {
    ZorvL_Link(node->prev, node->next);
    ZorvL_Init(node);
}

inline bool ZorvL_IsEmpty(const ZorvNode* head) { return head->next == head; }

inline ZorvNode* ZorvL_RemoveFirst(ZorvNode* head) {
    if (ZorvL_IsEmpty(head)) return nullptr;
    ZorvNode* first = head->next;
    ZorvL_Remove(first);
    return first;
}

inline int32_t ZorvL_Count(const ZorvNode* head) {
    int32_t count = 0;
    for (const ZorvNode* n = head->next; n != head; n = n->next) ++count;
    return count;
}
