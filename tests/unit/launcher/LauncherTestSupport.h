// What the launcher's tests share: the fixture programs, a gate that lets a waiting launch
// target end, the record it writes, and a file that only a thread with the WOW64
// redirection off can see.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <utility>

std::wstring LaunchTargetPath();
std::wstring Quoted(const std::wstring& text);

// A waiting launch target ends once its gate file exists; the gate opens at the latest when
// the test's scope ends, so no target outlives its test.
class Gate {
public:
  explicit Gate(std::wstring path) : FPath(std::move(path)) {}
  ~Gate() { Open(); }
  const std::wstring& Path() const { return FPath; }
  void Open();

private:
  std::wstring FPath;
};

// The lines "name=value" that the launch target writes with --record; empty until written.
std::map<std::wstring, std::wstring> ReadRecord(const std::wstring& path);
bool WaitForRecord(const std::wstring& path);

bool FileVisible(const std::wstring& path);

// A copy of a file in the real system folder, not in the 32-bit one that this program sees
// under the same name while the redirection is on. Removed by the destructor.
class RealSystemFile {
public:
  RealSystemFile(const std::wstring& source, const std::wstring& name);
  ~RealSystemFile();
  RealSystemFile(const RealSystemFile&) = delete;
  RealSystemFile& operator=(const RealSystemFile&) = delete;
  // The path as this program names it: under the system folder it is told about.
  const std::wstring& Path() const { return FPath; }

private:
  std::wstring FPath;
};

// A name that no other test process uses at the same time.
std::wstring UniqueName(const std::wstring& stem);
