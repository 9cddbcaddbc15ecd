* Report layout
#define WIDTH 80
