/*
 * Unpacks a ZIP, RAR or RAR5 archive with libarchive into one folder, refusing the whole archive
 * when any entry could land outside the folder or is not a regular file or directory.
 * ExtractArchive opens the archive twice through OpenReader. The first pass only checks every
 * header with RelativeEntryPath and the type tests. The second pass repeats the checks and writes
 * the chosen entries through one disk writer, each path rewritten to lie under the folder. The
 * result lists the regular files written, relative to the folder.
 */
#include "updater/archive_extract.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace gw::updater {

namespace fs = std::filesystem;

namespace {

using ReadArchive = std::unique_ptr<archive, int (*)(archive*)>;

// The entry's path below the folder; nothing when it would leave it.
std::optional<fs::path> RelativeEntryPath(const std::string& name) {
    // An empty name, or one starting with a separator (an absolute path), has no place below the
    // folder.
    if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
    fs::path relative;
    std::size_t start = 0;
    // The loop runs while start <= size, so the last part is visited even when it is empty;
    // "a//./b" yields parts "a", "", ".", "b" and becomes a/b.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        const std::string part = name.substr(start, end - start);
        // A part with a colon is refused as well, so a drive-qualified part such as "C:x" cannot
        // carry the path elsewhere.
        if (part == ".." || part.find(':') != std::string::npos) return std::nullopt;
        if (!part.empty() && part != ".") relative /= part;
        start = end + 1;
    }
    // A name made only of "." parts and separators, such as "./", leaves nothing to extract into.
    if (relative.empty()) return std::nullopt;
    return relative;
}

std::string ErrorOf(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unknown archive error";
}

// On failure the returned reader is null and error holds the reason; 64 KiB is the read block
// size.
ReadArchive OpenReader(const fs::path& file, std::string& error) {
    ReadArchive reader(archive_read_new(), &archive_read_free);
    if (!reader) {
        error = "out of memory";
        return reader;
    }
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
    if (archive_read_open_filename(reader.get(), file.c_str(), 64 * 1024) != ARCHIVE_OK) {
        error = ErrorOf(reader.get());
        reader.reset();
    }
    return reader;
}

}  // namespace

std::optional<std::vector<fs::path>> ExtractArchive(const fs::path& archive_file, const fs::path& folder,
                                                    const std::string& only, std::string& error) {
    // One disk writer serves every entry of the second pass.
    ReadArchive writer(archive_write_disk_new(), &archive_write_free);
    if (!writer) {
        error = "out of memory";
        return std::nullopt;
    }
    // The paths are checked below and joined to the folder; these flags guard what remains:
    // no ".." and no writing through a link that is already on disk.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);

    // Every entry is checked before anything is written, so a refused archive leaves no part.
    std::vector<fs::path> written;
    // Pass 0 validates, pass 1 writes; the archive is opened again for pass 1 because headers can
    // only be read forward.
    for (int pass = 0; pass < 2; ++pass) {
        const ReadArchive reader = OpenReader(archive_file, error);
        if (!reader) return std::nullopt;
        archive_entry* entry = nullptr;
        int status = ARCHIVE_OK;
        while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
            // The UTF-8 name is preferred; with neither form the name is "", which
            // RelativeEntryPath refuses.
            const char* raw_name = archive_entry_pathname_utf8(entry);
            if (!raw_name) raw_name = archive_entry_pathname(entry);
            const std::string name = raw_name ? raw_name : "";
            const auto relative = RelativeEntryPath(name);
            const mode_t type = archive_entry_filetype(entry);
            // Symbolic links, devices, FIFOs and hard links all refuse the archive, in both
            // passes.
            if (!relative || (type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry)) {
                error = "refused archive entry " + name;
                return std::nullopt;
            }
            // With `only` set, an entry matches by its raw name or its cleaned path, so
            // "./bin/tool" matches an `only` of "bin/tool".
            if (pass == 0 || (!only.empty() && name != only && relative->string() != only)) {
                archive_read_data_skip(reader.get());
                continue;
            }
            // The header's path is replaced by the absolute target, so the writer never sees the
            // name as stored in the archive.
            const fs::path target = folder / *relative;
            archive_entry_set_pathname_utf8(entry, target.c_str());
            // Permissions are reduced to two forms: any execute bit gives 0755 (0700 becomes
            // 0755), otherwise 0644 (0666 becomes 0644), dropping setuid and group or world write
            // bits.
            archive_entry_set_perm(entry, (archive_entry_perm(entry) & 0111) ? 0755 : 0644);
            if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
                error = ErrorOf(writer.get());
                return std::nullopt;
            }
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int got = ARCHIVE_OK;
            // Blocks are written at their own offsets, so gaps in sparse entries are kept.
            while ((got = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
                    error = ErrorOf(writer.get());
                    return std::nullopt;
                }
            }
            // The data loop ends normally only at ARCHIVE_EOF; any other code is a read failure of
            // this entry.
            if (got != ARCHIVE_EOF) {
                error = ErrorOf(reader.get());
                return std::nullopt;
            }
            if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
                error = ErrorOf(writer.get());
                return std::nullopt;
            }
            // Directories are created but not reported in the result.
            if (type == AE_IFREG) written.push_back(*relative);
        }
        // The header loop stopped on an error rather than the end of the archive.
        if (status != ARCHIVE_EOF) {
            error = ErrorOf(reader.get());
            return std::nullopt;
        }
    }
    // An `only` that matched no regular file is an error, not an empty success.
    if (!only.empty() && written.empty()) {
        error = "no entry " + only;
        return std::nullopt;
    }
    return written;
}

}  // namespace gw::updater
