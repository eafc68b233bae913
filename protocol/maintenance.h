#pragma once
// Maintenance and warning entries of the general-info answer (common.h): the
// kinds of an entry, and how an entry names the server it is about.
namespace protocol::maintenance {

// The general-info answer's list of entries.
inline constexpr const char* kEntriesKey = "maintenance_info";

// Values of maintenance_type. The two maintenance kinds can take a server out
// of use; every other value is a warning, the critical one shown highlighted.
inline constexpr const char* kTypePlanned = "maintenance";
inline constexpr const char* kTypeUrgent = "urgent_maintenance";
inline constexpr const char* kTypeCriticalWarning = "critical_warning";

// A server's base address is one of these followed by the entry's
// server_domain: "https://" for the live servers, "http://" for a local
// stand-in (whose domain then carries its port and base path).
inline constexpr const char* kAddressPrefixes[] = {"https://", "http://"};

}  // namespace protocol::maintenance
