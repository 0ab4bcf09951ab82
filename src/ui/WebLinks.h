// SPDX-License-Identifier: GPL-3.0-or-later
// The program's web addresses in one table. We own no web domain, so none
// is built in: an address comes from the interface language file (the
// order, support and editions-comparison texts) or from the program-wide
// settings store ("reg.ini", values under the program's section). Only
// http and https addresses are taken; anything else counts as not set.
// With no address set, the commands that would open a page open our own
// help instead, and the update check contacts nothing.
#pragma once

#include <QString>

enum class tWebLink {
  Support,     // language text 5099, store value "SupportAddress"
  Order,       // language text 5004, store value "OrderAddress"
  Comparison,  // language text 5563, store value "EditionsAddress"
  Update,      // store value "UpdateAddress": the update page, without query
  Feedback     // store value "FeedbackAddress": a mail address
};

// The store value that sets the address.
QString WebLinkStoreKey(tWebLink link);
// The address in force; empty when none is set or the one set is not an
// http/https address (for Feedback: not a plain mail address).
QString WebAddress(tWebLink link);
// Tests: replaces the settings store as the second source (nullptr = the store).
void SetWebAddressSource(QString (*source)(tWebLink));

// http or https with a host.
bool IsWebAddress(const QString& address);
// One "@" with text on both sides, no blanks, controls, quotes or "<>", and
// no leading "-".
bool IsMailAddress(const QString& address);

// The maker's page for a French or Spanish interface: the first path
// segment after the host is moved into the language's part of the site
// ("download" -> "fr/download" or "es/descargas", "comparison" and
// "orderinfo" -> "fr/..." or "es/..."), ignoring case. Any other language
// name leaves the address unchanged.
QString LocalizeWebLink(const QString& address, const QString& languageName);

// Lower case, digits and a..z kept, Latin-1 letters with accents folded
// (ae for æ), everything else dropped: "Français" -> "francais".
QString FoldAccents(const QString& text);

// The update page with its query: ?build=<code>&os=linux, and for an
// interface language other than English &lan=<folded name>.
QString UpdateCheckAddress(const QString& page, int buildNumber, const QString& languageName);

// The local help pages that stand in for the web pages when no address is set.
inline constexpr int kHelpOverview = 0;   // the contents page
inline constexpr int kHelpFaq = 10050;    // questions and support

// Opens the address of the link when one is set, else the local help page;
// false when nothing could be opened.
bool OpenWebOrHelp(tWebLink link, int helpContext);
