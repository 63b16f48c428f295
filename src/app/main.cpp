/*
 * Passes the arguments to CorvaneMain and returns its exit status.
 */
#include "app/corvane_main.h"

int main(int argc, char** argv) {
  return corvane::CorvaneMain(argc, argv);
}
