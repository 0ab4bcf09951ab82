// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps every library non-empty while its folder waits for its modules.
namespace hm_detail { inline void hm_empty_unit() {} }
