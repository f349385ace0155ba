// The game library needs at least one source of its own while its folders fill.
namespace kerbside {
int game_library_anchor = 0;
}
