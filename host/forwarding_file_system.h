/*
 * Hands each file system call unchanged to the wrapped instance, so a derived class can alter a
 * single step and keep the real behaviour of the others. Only calls made through the wrapper reach
 * an override: when the wrapped file system uses one of its own methods internally, it does not
 * come back here.
 */
#pragma once

#include "host/file_system.h"

namespace varno {

// Passes every call on to another file system; a file system that changes one step derives
// from it and overrides that step.
class ForwardingFileSystem : public FileSystem {
 public:
  // Keeps a reference, not a copy, so `base` must outlive this object. The default is the
  // platform's instance, which is a static.
  explicit ForwardingFileSystem(const FileSystem& base = platform_file_system()) : base_(base) {}

  const PathSyntax& paths() const override { return base_.paths(); }
  std::optional<std::string> current_directory() const override { return base_.current_directory(); }
  std::optional<std::string> canonicalize(std::string_view path) const override {
    return base_.canonicalize(path);
  }
  bool is_network_or_device(std::string_view path) const override { return base_.is_network_or_device(path); }
  std::optional<FileInfo> metadata(std::string_view path) const override { return base_.metadata(path); }
  std::optional<FileInfo> link_metadata(std::string_view path) const override {
    return base_.link_metadata(path);
  }
  ReadStatus read_file(std::string_view path, std::size_t limit, std::string& out) const override {
    return base_.read_file(path, limit, out);
  }
  bool can_open_for_writing(std::string_view path) const override { return base_.can_open_for_writing(path); }
  CreatedFile create_exclusive(std::string_view path,
                               std::optional<std::uint32_t> attributes) const override {
    return base_.create_exclusive(path, attributes);
  }
  ReplaceStatus replace(std::string_view source, std::string_view target) const override {
    return base_.replace(source, target);
  }
  bool remove(std::string_view path) const override { return base_.remove(path); }

 protected:
  // Protected so that an override can still run the real step before or after its own change.
  const FileSystem& base_;
};

}  // namespace varno
