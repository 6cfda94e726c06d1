#include "app.hpp"

int main() { return velmora::gtk::runDesktop(); }
