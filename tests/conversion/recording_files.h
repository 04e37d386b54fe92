#pragma once

// The conversion's file-system steps on the real system, each noted on the
// way, for tests of their order and of failures at each of them.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file_steps.h"
#include "system_file_steps.h"

namespace velorin::test {

enum class Step { OpenSource, CloseSource, CreateNew, Write, FlushToDisk, PutInPlace, FlushFolder, Close };

inline const char* StepName(Step step) {
  switch (step) {
    case Step::OpenSource: return "OpenSource";
    case Step::CloseSource: return "CloseSource";
    case Step::CreateNew: return "CreateNew";
    case Step::Write: return "Write";
    case Step::FlushToDisk: return "FlushToDisk";
    case Step::PutInPlace: return "PutInPlace";
    case Step::FlushFolder: return "FlushFolder";
    case Step::Close: return "Close";
  }
  return "?";
}

// The steps as text, one "Write" for a run of them.
inline std::string Describe(const std::vector<Step>& steps) {
  std::string text;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i > 0 && steps[i] == Step::Write && steps[i - 1] == Step::Write) continue;
    if (!text.empty()) text += ' ';
    text += StepName(steps[i]);
  }
  return text;
}

// The real steps, each noted on the way; one of them can be made to fail
// (the `failingCall`-th call of `failing`, with `failure`), and `before`
// runs ahead of each step (to look at the folder, to request a stop...).
class RecordingFiles final : public FileSteps {
 public:
  explicit RecordingFiles(
      SystemFileSteps::NewFile newFile = SystemFileSteps::NewFile::UnnamedWherePossible)
      : m_real(newFile) {}
#ifdef _WIN32
  // With `system` standing in for the replacement's waiting and its naming
  // of the programs that hold velorin.bin.
  explicit RecordingFiles(ReplacementSystem& system)
      : m_real(SystemFileSteps::NewFile::Named, system) {}
#endif

  std::vector<Step> steps;
  std::optional<Step> failing;
  int failingCall = 1;
  SystemErrorCode failure = 0;
  std::function<void(Step)> before;
  std::function<FileHandle(const std::string&)> openSource;

  FileHandle OpenSource(const std::string& path) noexcept override {
    Note(Step::OpenSource);
    return openSource ? openSource(path) : m_real.OpenSource(path);
  }
  void CloseSource(FileHandle& source) noexcept override {
    Note(Step::CloseSource);
    m_real.CloseSource(source);
  }
  bool CreateNew(const std::string& targetPath, bool& targetExists,
                 SystemErrorCode& error) noexcept override {
    if (Fails(Step::CreateNew, error)) {
      targetExists = true;  // as it is in every case of these tests
      return false;
    }
    return m_real.CreateNew(targetPath, targetExists, error);
  }
  bool Write(const unsigned char* bytes, std::size_t size, SystemErrorCode& error) noexcept override {
    return !Fails(Step::Write, error) && m_real.Write(bytes, size, error);
  }
  bool FlushToDisk(SystemErrorCode& error) noexcept override {
    return !Fails(Step::FlushToDisk, error) && m_real.FlushToDisk(error);
  }
  bool PutInPlace(SystemErrorCode& error) noexcept override {
    return !Fails(Step::PutInPlace, error) && m_real.PutInPlace(error);
  }
  ReplacementObstacle Obstacle() const override { return m_real.Obstacle(); }
  bool FlushFolder(SystemErrorCode& error) noexcept override {
    return !Fails(Step::FlushFolder, error) && m_real.FlushFolder(error);
  }
  bool Close(std::string& leftoverPath, SystemErrorCode& error) noexcept override {
    Note(Step::Close);
    return m_real.Close(leftoverPath, error);
  }

  std::size_t CountOf(Step step) const {
    return static_cast<std::size_t>(std::count(steps.begin(), steps.end(), step));
  }
  // Position of the first (or last) `step`; steps.size() when absent.
  std::size_t First(Step step) const {
    return static_cast<std::size_t>(std::find(steps.begin(), steps.end(), step) - steps.begin());
  }
  std::size_t Last(Step step) const {
    const auto found = std::find(steps.rbegin(), steps.rend(), step);
    return found == steps.rend() ? steps.size()
                                 : static_cast<std::size_t>(steps.rend() - found - 1);
  }

 private:
  void Note(Step step) {
    if (before) before(step);
    steps.push_back(step);
  }
  bool Fails(Step step, SystemErrorCode& error) {
    Note(step);
    if (!failing || *failing != step || static_cast<int>(CountOf(step)) != failingCall) return false;
    error = failure;
    return true;
  }

  SystemFileSteps m_real;
};

}  // namespace velorin::test
