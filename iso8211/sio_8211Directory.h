// sio_8211Directory: the directory entries of one record, in order, and the record's leader
// that governs their widths (not owned). On file the entries follow each other directly and
// the directory ends with one field terminator.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <vector>

#include "iso8211/sio_8211DirEntry.h"

class sio_8211Leader;

class sio_8211Directory {
public:
    typedef std::vector<sio_8211DirEntry> container;
    typedef container::iterator iterator;
    typedef container::const_iterator const_iterator;
    typedef container::size_type size_type;

    sio_8211Directory() = default;
    explicit sio_8211Directory(sio_8211Leader& leader) : leader_(&leader) {}
    sio_8211Directory(const sio_8211Directory&) = default;
    sio_8211Directory& operator=(const sio_8211Directory&) = default;

    void setLeader(sio_8211Leader& leader) { leader_ = &leader; }
    sio_8211Leader* getLeader() const { return leader_; }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_type size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    sio_8211DirEntry& front() { return entries_.front(); }
    const sio_8211DirEntry& front() const { return entries_.front(); }
    sio_8211DirEntry& back() { return entries_.back(); }
    const sio_8211DirEntry& back() const { return entries_.back(); }
    sio_8211DirEntry& operator[](size_type i) { return entries_[i]; }
    const sio_8211DirEntry& operator[](size_type i) const { return entries_[i]; }
    void push_back(const sio_8211DirEntry& entry) { entries_.push_back(entry); }
    iterator erase(iterator pos) { return entries_.erase(pos); }
    iterator erase(iterator first, iterator last) { return entries_.erase(first, last); }
    void clear() { entries_.clear(); }

private:
    container entries_;
    sio_8211Leader* leader_ = nullptr;
};

// Reads entries up to the field terminator and consumes it. A failed entry read ends the
// directory with the stream failed and the terminator not consumed.
std::istream& operator>>(std::istream& is, sio_8211Directory& directory);
// Writes the entries in order and then the field terminator.
std::ostream& operator<<(std::ostream& os, const sio_8211Directory& directory);
