// Tar archives for the tests, written with libarchive: ordinary ones of a transfer's files
// and hostile ones whose entries try to land outside the directory they are unpacked into.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools_test {

// One entry to be written, with its name and link target passed on as given, so a test can use
// absolute paths or "..". Leaving out the kind makes it a regular file.
struct ArchiveEntry {
    enum class Kind { File, Directory, Symlink, Hardlink, Fifo };
    std::string name;
    std::string content;  // File: the bytes; Symlink and Hardlink: the target
    Kind kind = Kind::File;
};

enum class ArchiveFormat { TarGz, Tar, Zip };

// Writes entries into an archive at path: a tar archive, gzip-compressed when gzip is true,
// or a zip archive.
inline void WriteArchive(const std::filesystem::path& path,
                         const std::vector<ArchiveEntry>& entries, bool gzip = true,
                         ArchiveFormat format = ArchiveFormat::TarGz) {
    // Frees the archive on every way out, including the exceptions thrown below.
    struct Closer {
        void operator()(archive* a) const { archive_write_free(a); }
    };
    std::unique_ptr<archive, Closer> a(archive_write_new());
    // Zip compresses by itself, so the gzip argument counts only for tar.
    if (format == ArchiveFormat::Zip) {
        archive_write_set_format_zip(a.get());
    } else {
        // Restricted pax adds extended headers only for entries that plain tar headers cannot
        // hold, such as very long names.
        archive_write_set_format_pax_restricted(a.get());
        if (gzip) archive_write_add_filter_gzip(a.get());
    }
    if (archive_write_open_filename(a.get(), path.c_str()) != ARCHIVE_OK) {
        throw std::runtime_error("cannot write " + path.string());
    }
    for (const ArchiveEntry& e : entries) {
        // A fresh entry for each round, so no link target or size carries over from the one
        // before.
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                       archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.name.c_str());
        archive_entry_set_perm(entry.get(), 0644);
        switch (e.kind) {
            case ArchiveEntry::Kind::File:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                // The size is part of the header, which goes out before the data, so it must be
                // known here.
                archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.content.size()));
                break;
            case ArchiveEntry::Kind::Directory:
                archive_entry_set_filetype(entry.get(), AE_IFDIR);
                archive_entry_set_perm(entry.get(), 0755);
                break;
            case ArchiveEntry::Kind::Symlink:
                archive_entry_set_filetype(entry.get(), AE_IFLNK);
                archive_entry_set_symlink(entry.get(), e.content.c_str());
                break;
            case ArchiveEntry::Kind::Hardlink:
                // A hard link is a regular file entry with a link target. It gets no size because
                // no data follows it.
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_hardlink(entry.get(), e.content.c_str());
                break;
            case ArchiveEntry::Kind::Fifo:
                archive_entry_set_filetype(entry.get(), AE_IFIFO);
                break;
        }
        // Anything but ARCHIVE_OK stops the writing, mere warnings included, so a test does not go
        // on with an entry that was stored differently than asked.
        if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK) {
            throw std::runtime_error(std::string("cannot add ") + e.name + ": " +
                                     archive_error_string(a.get()));
        }
        // Only files have a body. For links, content is the target and is already in the header.
        if (e.kind == ArchiveEntry::Kind::File && !e.content.empty()) {
            archive_write_data(a.get(), e.content.data(), e.content.size());
        }
        archive_write_finish_entry(a.get());
    }
    // Closing writes the end of the archive and flushes it, so the file is complete when the
    // function returns.
    archive_write_close(a.get());
}

// Reads the whole file as bytes; one that cannot be opened gives an empty string.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Entries for every regular file of directory, named inside + "/" + file name.
inline std::vector<ArchiveEntry> EntriesOfDirectory(const std::filesystem::path& directory,
                                                    const std::string& inside) {
    // The directory's own entry comes first, so an unpacker meets it before the files inside it.
    std::vector<ArchiveEntry> entries{{inside, "", ArchiveEntry::Kind::Directory}};
    // Subdirectories are skipped, not descended into, and the order of the files is whatever the
    // file system gives.
    for (const auto& file : std::filesystem::directory_iterator(directory)) {
        if (!file.is_regular_file()) continue;
        // With inside "T", a file "A.DDF" becomes "T/A.DDF". The kind is left at its default,
        // File.
        entries.push_back({inside + "/" + file.path().filename().string(), ReadFile(file.path())});
    }
    return entries;
}

}  // namespace tools_test

namespace tools_test {

// A file entry of size bytes of zeros, written in pieces: an archive of it stays small while
// the entry is huge.
inline void WriteArchiveWithZeros(const std::filesystem::path& path,
                                  const std::vector<ArchiveEntry>& entries,
                                  const std::string& zerosName, la_int64_t size) {
    struct Closer {
        void operator()(archive* a) const { archive_write_free(a); }
    };
    std::unique_ptr<archive, Closer> a(archive_write_new());
    archive_write_set_format_pax_restricted(a.get());
    archive_write_add_filter_gzip(a.get());
    if (archive_write_open_filename(a.get(), path.c_str()) != ARCHIVE_OK) {
        throw std::runtime_error("cannot write " + path.string());
    }
    // Writes one regular file. Non-empty content is written as it is; empty content stands for a
    // body of bytes zeros, and with bytes 0 the entry is simply empty.
    const auto add = [&](const std::string& name, const std::string& content, la_int64_t bytes) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                       archive_entry_free);
        archive_entry_set_pathname(entry.get(), name.c_str());
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        // The full size is declared up front, so the pieces written below must add up to exactly
        // this number.
        archive_entry_set_size(entry.get(), bytes);
        archive_write_header(a.get(), entry.get());
        if (!content.empty()) archive_write_data(a.get(), content.data(), content.size());
        const std::string zeros(1 << 20, '\0');
        // Reuses one buffer of 1 MiB, so memory use does not grow with the size: 2.5 MiB goes out
        // as 1, 1 and 0.5 MiB.
        for (la_int64_t left = content.empty() ? bytes : 0; left > 0;) {
            const size_t n = static_cast<size_t>(std::min<la_int64_t>(left, zeros.size()));
            archive_write_data(a.get(), zeros.data(), n);
            left -= static_cast<la_int64_t>(n);
        }
        archive_write_finish_entry(a.get());
    };
    for (const ArchiveEntry& e : entries) {
        // Entries of other kinds are left out here, since add only makes regular files.
        if (e.kind == ArchiveEntry::Kind::File) {
            add(e.name, e.content, static_cast<la_int64_t>(e.content.size()));
        }
    }
    // The entry of zeros comes last, so a reader going through the archive in order meets the
    // ordinary files before it.
    add(zerosName, "", size);
    archive_write_close(a.get());
}

}  // namespace tools_test
