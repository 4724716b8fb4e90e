// ITrellHelpComms as C++ sees it: the declaration mirrors the type library built from
// comms/TamsaHelpViewer.idl (same IID, same methods in the same virtual-table order), and the
// name under which a viewer registers in the Running Object Table.
#pragma once
#include <windows.h>
#include <oaidl.h>

#include "comms/TamsaHelpViewer_Ids.h"

// A viewer registers itself as this prefix followed directly by its uid.
inline constexpr wchar_t HelpViewerRotPrefix[] = L"Tamsa.TamsaHelpViewer";

// {90B9840C-CDE4-407B-91CE-CD887F7E03D6}
inline constexpr GUID LIBID_TrellHelpViewer = {
    0x90B9840C, 0xCDE4, 0x407B, {0x91, 0xCE, 0xCD, 0x88, 0x7F, 0x7E, 0x03, 0xD6}};
// {D75CF366-563A-48EF-B260-0C06D7AF1D4E}
inline constexpr IID IID_ITrellHelpComms = {
    0xD75CF366, 0x563A, 0x48EF, {0xB2, 0x60, 0x0C, 0x06, 0xD7, 0xAF, 0x1D, 0x4E}};

MIDL_INTERFACE("D75CF366-563A-48EF-B260-0C06D7AF1D4E")
ITrellHelpComms : public IDispatch {
public:
  virtual HRESULT STDMETHODCALLTYPE OpenHelp(long HelpId) = 0;        // DISPID_OpenHelp
  virtual HRESULT STDMETHODCALLTYPE OpenHelpPage(BSTR PageName) = 0;  // DISPID_OpenHelpPage
  virtual HRESULT STDMETHODCALLTYPE CloseHelp() = 0;                 // DISPID_CloseHelp
};
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(ITrellHelpComms, 0xD75CF366, 0x563A, 0x48EF, 0xB2, 0x60, 0x0C, 0x06, 0xD7, 0xAF,
                0x1D, 0x4E)
#endif
