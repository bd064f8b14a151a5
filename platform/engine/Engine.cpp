// The engine's entry points and tables are added as the library needs them.
namespace kestrel::engine {}
