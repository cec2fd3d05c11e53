// Process entry.
#include <cstdio>

int main(int argc, char** argv) {
  std::puts("orvandel-launcher 0.5.10");
  return 0;
}
