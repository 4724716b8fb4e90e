/* The numbers of the remote-control contract, read by both the type library's IDL and the
   C++ mirror of the interface, so that the two cannot drift apart. */
#ifndef TAMSA_HELP_VIEWER_IDS_H
#define TAMSA_HELP_VIEWER_IDS_H

#define DISPID_OpenHelp 201
#define DISPID_OpenHelpPage 202
#define DISPID_CloseHelp 203

#endif
