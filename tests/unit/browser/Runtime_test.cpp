// Bringing the runtime up in a process of its own (the probe fixture), beside no library, a
// library that lacks an entry point, or a stand-in that records what the control passed.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/Process.h"
#include "toolkit/Exception.h"

namespace {

// key=value lines; a key the probe did not write reads as "(none)".
class TReport {
public:
  void Set(const std::wstring& key, const std::wstring& value) { FValues[key] = value; }
  std::wstring operator[](const std::wstring& key) const {
    const auto found = FValues.find(key);
    return found != FValues.end() ? found->second : L"(none)";
  }

private:
  std::map<std::wstring, std::wstring> FValues;
};

// The probe copied into a fresh folder, with the given libcef.dll beside it (none if empty).
class ProbeFolder {
public:
  explicit ProbeFolder(const std::wstring& runtimeDll) {
    CopyFileW((BinDir() + L"\\browser_probe.exe").c_str(), Probe().c_str(), FALSE);
    if (!runtimeDll.empty())
      CopyFileW((BinDir() + L"\\" + runtimeDll).c_str(), FDir.File(L"libcef.dll").c_str(), FALSE);
  }
  std::wstring Probe() const { return FDir.File(L"browser_probe.exe"); }

  // Runs the probe in a mode that writes a report, and reads the report.
  TReport Run(const std::wstring& mode) const {
    const std::wstring path = FDir.File(L"report.txt");
    TestProcess probe(Probe(), mode + L" \"" + path + L"\"");
    EXPECT_TRUE(probe.WaitForExit(60000));
    EXPECT_EQ(probe.ExitCode(), 0u);
    TReport report;
    const std::wstring text = ReadFileUtf8(path);
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find(L'\n', start);
      if (end == std::wstring::npos) end = text.size();
      const std::wstring line = text.substr(start, end - start);
      const size_t equals = line.find(L'=');
      if (equals != std::wstring::npos) report.Set(line.substr(0, equals), line.substr(equals + 1));
      start = end + 1;
    }
    return report;
  }

private:
  TempDir FDir;
};

TEST(RuntimeLoad, FailuresRaiseTheirTextAndLeaveNothingLoaded) {
  struct Case {
    const wchar_t* Dll;
    std::wstring Error;
  };
  const Case cases[] = {
      {L"", SystemMessage(ERROR_MOD_NOT_FOUND)},
      {L"incomplete-runtime\\libcef.dll", L"Invalid CEF Library version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Dll));
    ASSERT_FALSE(c.Error.empty());
    const TReport report = ProbeFolder(c.Dll).Run(L"show");
    EXPECT_EQ(report[L"error"], c.Error);
    EXPECT_EQ(report[L"loaded"], L"0");
    EXPECT_EQ(report[L"browser"], L"(none)");
  }
}

TEST(RuntimeLoad, InitialisesOnceWithEverySettingOfTheTable) {
  const TReport report = ProbeFolder(L"stub-runtime\\libcef.dll").Run(L"show");
  EXPECT_EQ(report[L"error"], L"(none)");
  EXPECT_EQ(report[L"browser"], L"1");  // the second control's browser, too
  EXPECT_EQ(report[L"initialize_count"], L"1");
  EXPECT_EQ(report[L"execute_count"], L"1");
  EXPECT_NE(report[L"execute_command_line"].find(L"browser_probe.exe\" show "),
            std::wstring::npos);
  const std::map<std::wstring, std::wstring> expected = {
      {L"size", L"1"},
      {L"single_process", L"1"},
      {L"browser_subprocess_path", L""},
      {L"sandbox_info", L"0"},
      {L"multi_threaded_message_loop", L"0"},
      {L"windowless_rendering_enabled", L"0"},
      {L"command_line_args_disabled", L"0"},
      {L"cache_path", L""},
      {L"persist_session_cookies", L"0"},
      {L"user_agent", L""},
      {L"product_version", L""},
      {L"locale", L""},
      {L"log_file", L""},
      {L"log_severity", L"99"},
      {L"javascript_flags", L""},
      {L"resources_dir_path", L""},
      {L"locales_dir_path", L""},
      {L"pack_loading_disabled", L"0"},
      {L"remote_debugging_port", L"0"},
      {L"uncaught_exception_stack_size", L"0"},
      {L"context_safety_implementation", L"0"},
      {L"ignore_certificate_errors", L"0"},
      {L"background_color", L"0"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(report[key], value) << Narrow(key);
}

TEST(RuntimeTimer, TicksDuringANestedLoopDoNotReenterTheRuntime) {
  const TReport report = ProbeFolder(L"stub-runtime\\libcef.dll").Run(L"nested");
  EXPECT_EQ(report[L"error"], L"(none)");
  EXPECT_EQ(report[L"done"], L"1");
  EXPECT_EQ(report[L"loop_depth_max"], L"1");
}

TEST(SecondaryProcess, TheSwitchRunsTheRuntimeAndReturnsItsCode) {
  const ProbeFolder folder(L"stub-runtime\\libcef.dll");
  TestProcess probe(folder.Probe(), L"--type=renderer --lang=en");
  bool windowSeen = false;
  WaitUntil([&] {
    windowSeen = windowSeen || MainWindowOf(probe.Id()) != nullptr;
    return !probe.Running();
  });
  ASSERT_TRUE(probe.WaitForExit(60000));
  EXPECT_EQ(probe.ExitCode(), 42u);  // the stand-in's code for a secondary start
  EXPECT_FALSE(windowSeen);
}

TEST(SecondaryProcess, AnyOtherStartLoadsNothing) {
  // The probe asks RunSecondaryBrowserProcess first; a library beside it must stay unloaded.
  const TReport report = ProbeFolder(L"stub-runtime\\libcef.dll").Run(L"secondary");
  EXPECT_EQ(report[L"loaded"], L"0");
}

}  // namespace
