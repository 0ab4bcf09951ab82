// Keeps every library non-empty while its folder waits for its modules.
namespace hm_detail { inline void hm_empty_unit() {} }
