#pragma once

#include "core/Array.h"

#include <cstdint>

namespace tarvex {

// Doubly linked list. The list owns its nodes, not the values they
// hold. add() puts a new node in front of the first node, so the chain runs
// from the newest element (first node) to the oldest (last node). Positions
// count in insertion order: position 0 is the oldest element, the last node of
// the chain. Traversal in insertion order follows the previous pointers from
// the last node.
template <typename T>
class LinkedList
{
public:
    struct Node
    {
        T value;
        Node* previous = nullptr;
        Node* next = nullptr;
    };

    LinkedList() = default;

    // Same values in the same order.
    LinkedList(const LinkedList& other)
    {
        copyFrom(other);
    }

    LinkedList& operator=(const LinkedList& other)
    {
        if (this != &other)
        {
            clear();
            copyFrom(other);
        }
        return *this;
    }

    // Frees all nodes.
    virtual ~LinkedList()
    {
        clear();
    }

    // Puts a new node holding `value` in front of the first node.
    void add(const T& value)
    {
        Node* node = new Node{value, nullptr, first};
        if (first != nullptr)
            first->previous = node;
        first = node;
        ++count;
    }

    // Removes every node holding `value`; true if it removed any.
    bool removeAll(const T& value)
    {
        bool removed = false;
        Node* node = first;
        while (node != nullptr)
        {
            Node* next = node->next;
            if (detail::elementsEqual(node->value, value))
            {
                unlink(node);
                removed = true;
            }
            node = next;
        }
        return removed;
    }

    // Removes nodes from the front until the count is 0.
    void clear()
    {
        while (count > 0)
            unlink(first);
    }

    bool contains(const T& value) const
    {
        for (Node* node = first; node != nullptr; node = node->next)
            if (detail::elementsEqual(node->value, value))
                return true;
        return false;
    }

    // The value at `position` in insertion order (0 = oldest), reached by
    // walking from the first node. No bounds check.
    T& get(int32_t position) const
    {
        Node* node = first;
        for (int32_t i = count - 1; i > position; --i)
            node = node->next;
        return node->value;
    }

    int32_t size() const { return count; }
    bool isEmpty() const { return count == 0; }

    // The newest node (head of the chain), or null.
    Node* getFirstNode() const { return first; }

    // The oldest node (tail of the chain), or null; follow `previous` from it
    // to traverse in insertion order.
    Node* getLastNode() const
    {
        Node* node = first;
        if (node != nullptr)
            while (node->next != nullptr)
                node = node->next;
        return node;
    }

private:
    void unlink(Node* node)
    {
        if (node->previous != nullptr)
            node->previous->next = node->next;
        else
            first = node->next;
        if (node->next != nullptr)
            node->next->previous = node->previous;
        delete node;
        --count;
    }

    void copyFrom(const LinkedList& other)
    {
        // Adding from the oldest to the newest rebuilds the same chain.
        for (Node* node = other.getLastNode(); node != nullptr; node = node->previous)
            add(node->value);
    }

    int32_t count = 0;
    Node* first = nullptr;
};

} // namespace tarvex
