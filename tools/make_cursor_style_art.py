# The pictures of the preferences panel's cursor styles: 8-bit grey, 60 x 50, drawn here so that
# the art is ours. Run from the source root.
import zlib, struct, math
def png(path, w, h, px):
    raw = b''.join(b'\x00' + bytes(px[y*w:(y+1)*w]) for y in range(h))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 0, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
W, H = 60, 50
def draw(f):
    return [max(0, min(255, int(f(x + 0.5 - W / 2, y + 0.5 - H / 2)))) for y in range(H) for x in range(W)]
def ring(r, t):
    return lambda x, y: 255 * max(0.0, 1 - abs(math.hypot(x, y) - r) / t)
def cross(x, y):
    v = 0
    if abs(x) < 1.2 and 3 < abs(y) < 14: v = 255
    if abs(y) < 1.2 and 3 < abs(x) < 14: v = 255
    return v
def arrow(x, y):
    x += 8; y += 10
    return 255 if 0 <= y <= 20 and 0 <= x <= y * 0.6 else 0
png('resources/images/panels/cursorprecise.png', W, H, draw(cross))
png('resources/images/panels/cursoroutline.png', W, H, draw(lambda x, y: max(ring(12, 1.4)(x, y), cross(x * 3, y * 3) if abs(x) < 3 and abs(y) < 3 else 0)))
png('resources/images/panels/cursorarrow.png', W, H, draw(arrow))
png('resources/images/panels/cursornone.png', W, H, draw(lambda x, y: 90 if abs(x) < 1 and abs(y) < 1 else 0))
