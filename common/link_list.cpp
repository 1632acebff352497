/*
 * Keeps a doubly linked list of caller-supplied pointers with one built-in walk position. First
 * and Last start a walk, Next and Previous move it, and all four go through Step, which records
 * the position. Unlink repairs that position when the current node goes, so items can be removed
 * during a walk. The list owns its nodes but not the items.
 */
#include "common/link_list.h"

#include <win/user.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "common/lib1_strings.h"

namespace vn {

namespace {
constexpr int kListErrorText = 55;
}

[[noreturn]] void LinkListFatalError() {
    MessageBox(0, Lib1String(kListErrorText).c_str(), "", MB_TASKMODAL | MB_ICONHAND);
    // _Exit need not flush open streams, so it is done here first.
    std::fflush(nullptr);
    // A run-time error: no static destructors, the program state is suspect.
    std::_Exit(3);
}

LinkList::~LinkList() { RemoveAll(); }

void LinkList::Init() { RemoveAll(); }

bool LinkList::Append(void* item) {
    Node* node = new (std::nothrow) Node{item, nullptr, last_};
    if (!node) return false;
    if (last_)
        last_->next = node;
    else
        first_ = node;
    last_ = node;
    ++count_;
    return true;
}

void* LinkList::Step(Node* node) {
    current_ = node;
    pending_ = false;
    if (!node) return nullptr;
    if (!node->item) LinkListFatalError();
    return node->item;
}

void* LinkList::First() {
    forward_ = true;
    return Step(first_);
}

void* LinkList::Last() {
    forward_ = false;
    return Step(last_);
}

void* LinkList::Next() {
    // When the current node was removed in a forward walk, current_ already is the one due next
    // and is returned without advancing.
    Node* node = (pending_ && forward_) ? current_ : (current_ ? current_->next : nullptr);
    forward_ = true;
    return Step(node);
}

void* LinkList::Previous() {
    Node* node = (pending_ && !forward_) ? current_ : (current_ ? current_->previous : nullptr);
    forward_ = false;
    return Step(node);
}

void LinkList::Unlink(Node* node) {
    if (node == current_) {
        // Walking forward over A, B, C: removing B leaves C pending for Next, while Previous gives
        // A; removing C leaves A pending.
        Node* neighbour = forward_ ? node->next : node->previous;
        if (!neighbour) {
            // Nothing left in the walk direction: the walk starts again from
            // the other end of what remains.
            neighbour = forward_ ? first_ : last_;
            // Holds only for a sole node, so the position becomes null.
            if (neighbour == node) neighbour = forward_ ? node->next : node->previous;
        }
        current_ = neighbour;
        pending_ = true;
    }
    if (node->previous)
        node->previous->next = node->next;
    else
        first_ = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        last_ = node->previous;
    --count_;
    delete node;
}

// Compares addresses and unlinks the first match from the front, so a later duplicate stays; an
// item not in the list ends the program.
void LinkList::Remove(void* item) {
    Node* node = first_;
    while (node && node->item != item) node = node->next;
    if (!node) LinkListFatalError();
    Unlink(node);
}

void* LinkList::RemoveFirst() {
    if (!first_) return nullptr;
    void* item = first_->item;
    Unlink(first_);
    return item;
}

void LinkList::RemoveAll() {
    Node* node = first_;
    while (node) {
        Node* next = node->next;
        delete node;
        node = next;
    }
    first_ = last_ = current_ = nullptr;
    count_ = 0;
    pending_ = false;
    forward_ = true;
}

}  // namespace vn
