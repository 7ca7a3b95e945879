// T_scList: the ordered element list shared by sc_Field (of sc_Subfield) and sc_Record (of
// sc_Field). It is a std::vector underneath so that a record decoded again and again can
// overwrite its elements in place, append only when it holds too few and erase the surplus.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// Wraps a private std::vector and exposes its element access, iteration and editing, so the
// classes derived from it behave as sequences without naming the container. Each call goes
// straight to the vector and adds no checks, so the vector's rules on valid positions and on
// iterator invalidation apply unchanged. Construction, copying and destruction are protected,
// which leaves them to derived classes.
template <typename T>
class T_scList {
public:
    typedef std::vector<T> container;
    typedef typename container::value_type value_type;
    typedef typename container::size_type size_type;
    typedef typename container::difference_type difference_type;
    typedef typename container::reference reference;
    typedef typename container::const_reference const_reference;
    typedef typename container::iterator iterator;
    typedef typename container::const_iterator const_iterator;
    typedef typename container::reverse_iterator reverse_iterator;
    typedef typename container::const_reverse_iterator const_reverse_iterator;

    iterator begin() noexcept { return items_.begin(); }
    iterator end() noexcept { return items_.end(); }
    const_iterator begin() const noexcept { return items_.begin(); }
    const_iterator end() const noexcept { return items_.end(); }
    const_iterator cbegin() const noexcept { return items_.cbegin(); }
    const_iterator cend() const noexcept { return items_.cend(); }
    reverse_iterator rbegin() noexcept { return items_.rbegin(); }
    reverse_iterator rend() noexcept { return items_.rend(); }
    const_reverse_iterator rbegin() const noexcept { return items_.rbegin(); }
    const_reverse_iterator rend() const noexcept { return items_.rend(); }

    size_type size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }
    size_type capacity() const noexcept { return items_.capacity(); }
    // Changes capacity only, never size(); new elements still have to be appended.
    void reserve(size_type n) { items_.reserve(n); }

    // front, back and pop_back need a non-empty list, and operator[] needs i < size(); otherwise
    // the behaviour is undefined.
    reference front() { return items_.front(); }
    const_reference front() const { return items_.front(); }
    reference back() { return items_.back(); }
    const_reference back() const { return items_.back(); }
    reference operator[](size_type i) { return items_[i]; }
    const_reference operator[](size_type i) const { return items_[i]; }

    // Appending past capacity() moves the elements to new storage, so references and iterators
    // taken earlier become invalid.
    void push_back(const T& v) { items_.push_back(v); }
    void push_back(T&& v) { items_.push_back(std::move(v)); }
    template <typename... Args>
    reference emplace_back(Args&&... args) {
        return items_.emplace_back(std::forward<Args>(args)...);
    }
    iterator insert(const_iterator pos, const T& v) { return items_.insert(pos, v); }
    iterator erase(const_iterator pos) { return items_.erase(pos); }
    // Drops a surplus tail: with 5 elements of which 3 are wanted, erase(begin() + 3, end()) keeps
    // the first 3 and their storage.
    iterator erase(const_iterator first, const_iterator last) { return items_.erase(first, last); }
    void pop_back() { items_.pop_back(); }
    // Destroys the elements along with the strings they hold; only the vector's own capacity
    // survives.
    void clear() noexcept { items_.clear(); }
    void resize(size_type n) { items_.resize(n); }

protected:
    T_scList() = default;
    ~T_scList() = default;
    T_scList(const T_scList&) = default;
    // Being noexcept lets a growing vector of derived objects move them instead of copying every
    // element.
    T_scList(T_scList&&) noexcept = default;
    T_scList& operator=(const T_scList&) = default;
    T_scList& operator=(T_scList&&) noexcept = default;

private:
    container items_;
};
