// The services on Windows, through the wide-character calls of the Win32 API.
#pragma once

#include "platform/OsServices.h"

#include <memory>

namespace belmarin {

class Win32OsServices : public OsServices {
public:
    // Asks Windows for the temporary folder once, here: it is fixed for the
    // object's life, and every change to the file system stays below it.
    Win32OsServices();
    ~Win32OsServices() override;

    Win32OsServices(const Win32OsServices &) = delete;
    Win32OsServices &operator=(const Win32OsServices &) = delete;

    void enumerate(std::string_view folder, std::string_view wildcard, std::uint32_t mask,
                   const EntrySink &sink) override;
    // Leaves out reparse points (junctions, links to folders): they are
    // listed by enumerate() but never entered.
    void enumerateSubfolders(std::string_view folder, const NameSink &sink) override;
    // Windows answers "in use" itself when a delete meets a file opened
    // without sharing delete access, so no picture is needed: always true.
    bool prepareDeletes(const DeleteRules &rules = {}) override;
    std::optional<std::uint64_t> deleteFile(std::string_view path) override;
    KeepReason whyKept() const override;
    // Sets the attribute word to FILE_ATTRIBUTE_NORMAL; never through a link.
    bool resetAttributes(std::string_view path) override;
    // A junction or a link to a folder goes as the link it is, whatever lies
    // behind it.
    bool removeFolder(std::string_view path) override;
    std::string tempPath() override;
    void pause(std::chrono::milliseconds duration) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace belmarin
