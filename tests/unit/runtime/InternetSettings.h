// The user's Internet settings in the test prefix, set for one test and put back after it:
// the connection settings the system's browser keeps (proxy, bypass list, configuration
// script, auto-detection) and the zone map (which hosts are intranet or trusted). Tests that
// use it run alone, as every process of the prefix reads these.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "base/Handle.h"

class InternetSettings {
public:
  struct Proxy {
    std::string Server{};  // "host:port", "" for none
    std::string Bypass{};  // e.g. "127.0.0.1;<local>"
    std::string Script{};  // the auto-configuration script's address
    bool AutoDetect = false;
  };

  InternetSettings() { FSaved = Read(); }
  ~InternetSettings() {
    TRegistryKey key = Open(ConnectionsKey);
    if (FSaved.empty()) RegDeleteValueW(key.get(), L"DefaultConnectionSettings");
    else RegSetValueExW(key.get(), L"DefaultConnectionSettings", 0, REG_BINARY, FSaved.data(), static_cast<DWORD>(FSaved.size()));
    for (const std::wstring& domain : FDomains) RegDeleteTreeW(HKEY_CURRENT_USER, (DomainsKey + domain).c_str());
  }
  InternetSettings(const InternetSettings&) = delete;
  InternetSettings& operator=(const InternetSettings&) = delete;

  // As the browser's settings page writes them.
  void SetProxy(const Proxy& proxy) {
    std::vector<BYTE> blob;
    const auto add = [&](DWORD value) { blob.insert(blob.end(), reinterpret_cast<BYTE*>(&value), reinterpret_cast<BYTE*>(&value) + 4); };
    const auto text = [&](const std::string& value) {
      add(static_cast<DWORD>(value.size()));
      blob.insert(blob.end(), value.begin(), value.end());
    };
    DWORD flags = 1;  // direct
    if (!proxy.Server.empty()) flags |= 2;
    if (!proxy.Script.empty()) flags |= 4;
    if (proxy.AutoDetect) flags |= 8;
    add(0x46);
    add(1);
    add(flags);
    text(proxy.Server);
    text(proxy.Bypass);
    text(proxy.Script);
    blob.resize(blob.size() + 32);
    RegSetValueExW(Open(ConnectionsKey).get(), L"DefaultConnectionSettings", 0, REG_BINARY, blob.data(),
                   static_cast<DWORD>(blob.size()));
  }

  // host in zone for scheme (1 intranet, 2 trusted, 3 internet), as
  // ZoneMap\Domains\<domain>\<host part> holds it.
  void SetZone(const std::wstring& domain, const std::wstring& scheme, DWORD zone) {
    FDomains.push_back(domain.substr(0, domain.find(L'\\')));
    RegSetValueExW(Open(DomainsKey + domain).get(), scheme.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zone),
                   sizeof(zone));
  }

private:
  static inline const std::wstring ConnectionsKey =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
  static inline const std::wstring DomainsKey =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains\\";

  using TRegistryKey = TOwner<HKEY, RegCloseKey>;
  static TRegistryKey Open(const std::wstring& path) {
    TRegistryKey key;
    RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
    return key;
  }
  std::vector<BYTE> Read() {
    std::vector<BYTE> value(4096);
    DWORD size = static_cast<DWORD>(value.size());
    if (RegGetValueW(HKEY_CURRENT_USER, ConnectionsKey.c_str(), L"DefaultConnectionSettings", RRF_RT_REG_BINARY,
                     nullptr, value.data(), &size) != ERROR_SUCCESS)
      return {};
    value.resize(size);
    return value;
  }

  std::vector<BYTE> FSaved;
  std::vector<std::wstring> FDomains;
};
