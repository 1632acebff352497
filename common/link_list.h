// LinkList: a doubly linked list of item pointers with one walking cursor.
//
// The list does not own its items. Walks go forward (First, then Next) or
// backward (Last, then Previous); the cursor is the node last returned. The
// same unit is compiled into each library that uses it.
//
// Removing the cursor's node while walking moves the cursor to the node's
// neighbour in the walk direction, and the next step of the walk returns that
// neighbour, so a walk that removes items still visits every remaining item
// once. When the removed node has no neighbour in that direction, the walk
// restarts: the next step returns the first item (forward) or the last
// (backward).
//
// Misuse is fatal, as a run-time error: removing an item that is not in the
// list, or meeting a null item on a walk, shows the list error text (message
// 55 of the helper library's catalog) in a task-modal box with no caption and
// ends the program with exit status 3.
#pragma once

#include <cstdint>

namespace vn {

class LinkList {
public:
    LinkList() = default;
    ~LinkList();
    LinkList(const LinkList&) = delete;
    LinkList& operator=(const LinkList&) = delete;

    // Empties the list (as RemoveAll).
    void Init();

    // Adds the item after the last one. Returns false when out of memory.
    bool Append(void* item);

    // Forward walk: the first item, then each following one; null at the end
    // (and for an empty list).
    void* First();
    void* Next();
    // Backward walk: the last item, then each preceding one; null at the end.
    void* Last();
    void* Previous();

    // Unlinks the item (the first node holding it). Fatal when it is not in
    // the list.
    void Remove(void* item);
    // Unlinks the first node and returns its item; null when the list is empty.
    void* RemoveFirst();
    void RemoveAll();

    uint32_t Count() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }

private:
    struct Node {
        void* item;
        Node* next;
        Node* previous;
    };

    void Unlink(Node* node);
    void* Step(Node* node);

    Node* first_ = nullptr;
    Node* last_ = nullptr;
    Node* current_ = nullptr;
    uint32_t count_ = 0;
    bool forward_ = true;
    // The cursor was moved by a removal: the next step returns current_
    // itself instead of advancing past it.
    bool pending_ = false;
};

// Shows the list error and ends the program (exit status 3). Never returns.
[[noreturn]] void LinkListFatalError();

}  // namespace vn
