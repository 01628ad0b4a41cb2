/* Loads one image through gdk-pixbuf and prints its size: run in the bundle's
 * environment, it shows that the bundled loaders open what the system's
 * would (SVG has no loader built into gdk-pixbuf). */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s IMAGE\n", argv[0]);
        return 2;
    }
    GError* error = NULL;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(argv[1], &error);
    if (!pixbuf) {
        fprintf(stderr, "%s: %s\n", argv[1], error->message);
        return 1;
    }
    printf("%dx%d\n", gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
    g_object_unref(pixbuf);
    return 0;
}
