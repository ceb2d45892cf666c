"""Generated pictures of Quillamon: drawing library, palette and picture drawers."""
