"""What the backdrop tests read from the screen: the gradient's rows, the shadowed title, the
logo and the notice line, in exact pixels."""
import importlib.util
import time

from PIL import Image

from harness.paths import REPO_ROOT

BLUE = (0, 0, 255)
BLACK = (0, 0, 0)
YELLOW = (255, 255, 0)
LOGO_SIZE = (204, 66)  # width, height


def expected_blue(row, height):
    """Blue channel of a row of the built-in blue-to-black gradient: 255 steps, each held for
    height // 255 rows (one row when the screen is shorter), black below the last step."""
    band = max(1, height // 255)
    return max(0, 255 - row // band)


def logo_image():
    """The logo exactly as the build draws it, as RGB: taken from the drawing, not from the
    run-length coded bitmap, so a fault in the coding shows as a difference on the screen."""
    spec = importlib.util.spec_from_file_location("make_art", REPO_ROOT / "resources" / "make_art.py")
    make_art = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(make_art)
    canvas = make_art.draw_logo()
    image = Image.new("RGB", (canvas.width, canvas.height))
    image.putdata([make_art.PALETTE[colour] for row in canvas.pixels for colour in row])
    return image


def logo_origin(width, height):
    """Top-left corner of the logo: centred, its bottom edge 6 pixels above the screen's."""
    return width // 2 - LOGO_SIZE[0] // 2, height - LOGO_SIZE[1] - 6


def region_mismatches(shot, picture, origin):
    """Pixels of Picture that the screenshot does not show at Origin, as (x, y, want, got)."""
    ox, oy = origin
    out = []
    for y in range(picture.height):
        for x in range(picture.width):
            want, got = picture.getpixel((x, y)), shot.getpixel((ox + x, oy + y))
            if want != got:
                out.append((x, y, want, got))
    return out


def pixels_of(shot, box, colour):
    """Set of (x, y) inside Box (left, top, right, bottom) whose colour is exactly Colour."""
    left, top, right, bottom = box
    return {(x, y) for y in range(top, bottom) for x in range(left, right) if shot.getpixel((x, y)) == colour}


def bounds(points):
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    return min(xs), min(ys), max(xs), max(ys)


def ink_bounds(shot, box, background):
    """Bounds of the pixels in Box that differ from Background(x, y), or None."""
    left, top, right, bottom = box
    ink = {(x, y) for y in range(top, bottom) for x in range(left, right)
           if shot.getpixel((x, y)) != background(x, y)}
    return bounds(ink) if ink else None


def stable_screenshot(driver, name, ready, attempts=40):
    """A screenshot once Ready(image) holds and the screen has stopped changing: the backdrop is
    painted by the dialog's message loop, some time after the dialog itself appeared."""
    previous = None
    for i in range(attempts):
        shot = driver.screenshot(name)
        if ready(shot.image) and previous is not None and previous.tobytes() == shot.image.tobytes():
            return shot
        previous = shot.image
        time.sleep(0.25)
    raise AssertionError(f"the screen did not settle into the expected picture ({name})")
