// pelion-core gathers the core modules; this unit gives the archive a member of its own.
namespace pelion_core { const char* libraryName() { return "pelion-core"; } }
