// Helpers of the save database tests: a second, plain SQLite connection
// that looks at the file the way another program would, and a file or
// folder that cannot be written.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "script/records/save_records.h"

namespace nesu::test {

// A cell's bytes; nullopt for NULL.
using Cell = std::optional<std::string>;
using Rows = std::vector<std::vector<Cell>>;

// The bytes of a slot header behind its comment, for fixtures that fill
// them with a pattern.
inline std::span<uint8_t> HeaderBody(SAVEDATA2& h) {
    constexpr size_t kAt = offsetof(SAVEDATA2, time);
    return {reinterpret_cast<uint8_t*>(&h) + kAt, sizeof(SAVEDATA2) - kAt};
}

inline std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

class PlainDb {
public:
    explicit PlainDb(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path;
    }
    ~PlainDb() { sqlite3_close(db_); }
    PlainDb(const PlainDb&) = delete;
    PlainDb& operator=(const PlainDb&) = delete;

    // Runs SQL; the error text, empty on success.
    std::string Exec(const std::string& sql) {
        char* error = nullptr;
        sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
        std::string text = error ? error : "";
        sqlite3_free(error);
        return text;
    }
    // Every row of a query, each column as its bytes (text as UTF-8). An optional blob is
    // bound to parameter 1.
    Rows Query(const std::string& sql, const Cell& blob = std::nullopt) {
        Rows rows;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return rows;
        }
        if (blob) sqlite3_bind_blob(st, 1, blob->data(), static_cast<int>(blob->size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<Cell> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                if (sqlite3_column_type(st, i) == SQLITE_NULL) {
                    row.emplace_back(std::nullopt);
                } else if (sqlite3_column_type(st, i) != SQLITE_BLOB) {
                    // Text (as UTF-8, whatever the file's encoding) and numbers.
                    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                    row.emplace_back(std::string(p, p + sqlite3_column_bytes(st, i)));
                } else {
                    const auto* p = static_cast<const char*>(sqlite3_column_blob(st, i));
                    row.emplace_back(std::string(p, p + sqlite3_column_bytes(st, i)));
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return rows;
    }
    // The first column of the first row ("" when there is none or it is NULL).
    std::string Value(const std::string& sql) {
        Rows rows = Query(sql);
        return rows.empty() || rows[0].empty() || !rows[0][0] ? std::string() : *rows[0][0];
    }

    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Makes a file (mode 0444) or a folder (0555) read-only for the scope, for
// root too: root writes through file modes, so the scope also drops the
// capabilities that let it (from the effective set of this thread only;
// they come back at the end).
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path) : path_(path) {
        struct stat st{};
        if (::stat(path.c_str(), &st) != 0) return;
        mode_ = st.st_mode & 07777;
        folder_ = S_ISDIR(st.st_mode);
        ::chmod(path.c_str(), folder_ ? 0555 : 0444);
        header_ = {_LINUX_CAPABILITY_VERSION_3, 0};
        if (syscall(SYS_capget, &header_, saved_) == 0) {
            __user_cap_data_struct lowered[2];
            std::memcpy(lowered, saved_, sizeof lowered);
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                lowered[cap / 32].effective &= ~(1u << (cap % 32));
            lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
        }
    }
    ~ReadOnlyFile() {
        if (lowered_) syscall(SYS_capset, &header_, saved_);
        ::chmod(path_.c_str(), mode_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Whether writing the file, or making a file in the folder, is really
    // refused now.
    bool holds() const {
        if (folder_) {
            const std::string probe = path_ + "/.write-probe";
            const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0) return true;
            ::close(fd);
            ::unlink(probe.c_str());
            return false;
        }
        std::ofstream out(path_, std::ios::app);
        return !out.is_open();
    }

private:
    std::string path_;
    mode_t mode_ = 0644;
    bool folder_ = false;
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

}  // namespace nesu::test
